#pragma once

// The toolkit's own texts (file dialogs, standard buttons, the edit menu of
// a text field) in the interface's language. The toolkit speaks English by
// itself; for Chinese its catalogue from the system's Qt translations is
// installed beside the program's own translator.
namespace ToolkitTranslation {

// Installs the Chinese catalogue, or removes it for English; nothing when
// that is so already. False when Chinese was asked for and no catalogue
// could be loaded (the dialogs then stay English).
bool apply(bool chinese);

} // namespace ToolkitTranslation
