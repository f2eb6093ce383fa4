// The exports that need real Windows do not crash on a missing bitmap or a NULL pointer either.

#include "tests/guarantees/refusals.h"
#include "tests/support/canvas.h"

namespace truv::test {
namespace {

// The lambda runs four times: for NULL, a zeroed record, a described one and a freed one. Every
// call in a list is made, in order, before ExpectResult compares the first result.
TEST(WindowsInterface, AMissingBitmapIsRefused) {
  const Canvas canvas(8, 8);
  ForEachMissingBitmap([&](BitmapHandle* b) {
    ExpectResult(0, {
                        CALL(TR_ConvertToDDB(canvas.dc, b)),
                        CALL(TR_ChangeToDDB(canvas.dc, b)),
                        CALL(TR_CreateTruvDC(b)),
                        CALL(TR_CopyToClipboard(nullptr, b)),
                    });
    // This call answers with an error code where the four above answer with 0, so it needs a list
    // of its own: one list has one expected value.
    ExpectResult(ERR_NOT_ALLOCATED, {
                                        CALL(TR_CopyToClipboardExt(nullptr, b, CLIP_DIB)),
                                    });
    // A NULL bitmap prints nothing, which is no failure.
    ExpectResult(b ? 0 : (intptr_t)canvas.dc, {
                                                  CALL(TR_PrintBitmapExt(canvas.dc, b, 1, 1, 2, 2, FALSE)),
                                                  CALL(TR_PrintBitmapFast(canvas.dc, b, 1, 1, 2, 2, FALSE)),
                                              });
    // TR_PrintBitmap takes no device context that a NULL bitmap could be checked against, as in
    // the list above, so only the three records that exist are tried here.
    if (b)
      ExpectResult(0, {
                          CALL(TR_PrintBitmap(b, 1, 1, 2, 2, TRUE)),
                      });
  });
}

TEST(WindowsInterface, NullPointersAreRefused) {
  const Canvas canvas(8, 8);
  const HDC dc = canvas.dc;
  const RECT rect = {0, 0, 8, 8};
  // A real bitmap handle, so that the first two calls below lack nothing but the record. The next
  // two have a record and lack the handle.
  const HBITMAP ddb = CreateCompatibleBitmap(dc, 8, 8);
  Bitmap empty;
  ExpectResult(ERR_INVALID_PARAMETER, {
                                          CALL(TR_ConvertFromDDB(dc, nullptr, ddb, nullptr)),
                                          CALL(TR_ChangeFromDDB(dc, nullptr, ddb, nullptr)),
                                          CALL(TR_ConvertFromDDB(dc, &empty, nullptr, nullptr)),
                                          CALL(TR_ChangeFromDDB(dc, &empty, nullptr, nullptr)),
                                          CALL(TR_ScreenCaptureBitmap(nullptr, &empty, &rect)),
                                          CALL(TR_ScreenCaptureBitmap(dc, nullptr, &rect)),
                                          CALL(TR_ScreenCaptureBitmap(dc, &empty, nullptr)),
                                          CALL(TR_TwainEnumSources(nullptr, nullptr, nullptr)),
                                          CALL(TR_TwainAcquireExt(nullptr, nullptr, 0, nullptr, nullptr)),
                                          CALL(TR_TwainAcquire(nullptr, nullptr)),
                                      });
  ExpectResult(FALSE, {
                          CALL(TR_CopyFromClipboard(nullptr, nullptr)),
                      });
  ExpectResult(SUCCESS, {
                            CALL(TR_TwainSetProps(nullptr, nullptr)),
                        });
  // The refused calls must leave the handle to the test. DeleteObject fails on a handle that is no
  // longer valid, or that is still selected into a device context.
  EXPECT_TRUE(DeleteObject(ddb));
}

}  // namespace
}  // namespace truv::test
