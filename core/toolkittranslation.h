#pragma once

// The toolkit's own texts (file dialogs, standard buttons, the edit menu of
// a text field) in the interface's language. The toolkit speaks English by
// itself; for Chinese its catalogue from the system's Qt translations is
// installed beside the program's own translator.
namespace ToolkitTranslation {

// Installs the Chinese catalogue, or removes it for English; one already
// installed stays as it is (the program's own translator, installed again
// beside it, tells the windows of the change). False when Chinese was asked
// for and no catalogue could be loaded (the dialogs then stay English).
bool apply(bool chinese);

} // namespace ToolkitTranslation
