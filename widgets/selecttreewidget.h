#pragma once

#include <QTreeWidget>

// The folder chooser's tree: a header-less tree widget.
class SelectTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit SelectTreeWidget(QWidget* parent = nullptr);
};
