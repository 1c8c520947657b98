#pragma once

// Makes the pictures of the folder panel and the file pane (and the common
// widgets' ones they show) available. Safe to call any number of times.
void qxInitBrowserImages();
