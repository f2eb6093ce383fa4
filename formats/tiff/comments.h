// The texts that go into every TIFF page written.

#pragma once

#include "formats/tiff/directory.h"

namespace truv {

// By CMT_ code.
inline constexpr std::array kCommentTags = {
    kTagArtist, kTagCopyright, kTagDateTime,     kTagImageDescription, kTagHostComputer,
    kTagMake,   kTagModel,     kTagDocumentName, kTagPageName,         kTagSoftware};

// With its terminating NUL; empty when it is not set.
std::span<const uint8_t> CommentText(size_t slot);

void FreeAllComments();

}  // namespace truv
