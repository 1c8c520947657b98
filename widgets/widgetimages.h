#pragma once

// Makes the widgets' compiled-in pictures (":/images/...") available. Safe to
// call any number of times; every widget that shows a picture calls it.
void qxInitWidgetImages();
