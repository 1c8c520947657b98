#include <QtGlobal>

// The pictures of the tools page and the tool strip (tool_images).
void qxInitToolImages()
{
    Q_INIT_RESOURCE(tool_images);
}
