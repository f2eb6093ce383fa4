// The device contexts that draw into a bitmap's storage.

#pragma once

namespace truv {

// Deletes the DIB sections whose device contexts have gone. Windows will not delete a section that a
// context still holds, so those wait here.
void DeleteReleasedSections();

}  // namespace truv
