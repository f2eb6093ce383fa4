// The start and the end of Photo CD reading, which needs the access library pcdlib32.dll.

#pragma once

namespace truv {

void LoadPhotoCdLibrary();
void FreePhotoCdLibrary();

}  // namespace truv
