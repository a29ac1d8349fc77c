// What the workspace's document commands share beside the window.
#pragma once

// The filter of the window's file dialogs: Word and Excel, Word, Excel.
extern const char* const kDocFileFilter;
