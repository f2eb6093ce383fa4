/*
 * Plays the TWAIN manager and its sources from inside the test program. A call arrives in
 * AnswerTwainCall, which logs it, finds it in a table by kind and message, and checks the state
 * and the planned refusal before it runs the handler. Handlers share the Scanner behind g_scanner:
 * they move its state, page and row, and a failure leaves a condition that a later status call
 * collects and clears. The destructor puts the system's own manager back, so a Scanner must
 * outlive the library calls that it answers.
 */
#include "tests/support/scanner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace truv::test {
namespace {

constexpr uint16_t kNotSourceEvent = 5;
constexpr UINT kSourceMessage = WM_APP + 77;

Scanner* g_scanner = nullptr;

std::string InWindowsFolder(const char* name) {
  char folder[MAX_PATH];
  GetWindowsDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\" + name;
}

std::string BesideProgram(const char* name) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, std::strrchr(path, '\\') + 1) + name;
}

uint16_t Fail(Scanner& s, uint16_t condition) {
  s.condition = condition;
  return kTwainFailure;
}

uint16_t Enter(Scanner& s, int state) {
  s.state = state;
  return TWRC_SUCCESS;
}

// Ids are the index plus one, which leaves 0 to mean that no source was named. Past the last name
// the caller's identity stays as it was.
uint16_t Identify(Scanner& s, size_t index, TW_IDENTITY& source) {
  if (index >= s.names.size()) return TWRC_ENDOFLIST;
  source = {.Id = static_cast<uint32_t>(index + 1)};
  // copy() adds no terminator. A shorter name is ended by the zeros just assigned, but one of 34
  // characters fills the field to its end.
  s.names[index].copy(source.ProductName, sizeof source.ProductName);
  s.next_name = index + 1;
  return TWRC_SUCCESS;
}

uint16_t OpenSource(Scanner& s, TW_IDENTITY& source) {
  // Id 0 opens the default, the first name. Identify then fills in the real Id, which the next
  // line relies on.
  Identify(s, source.Id ? source.Id - 1 : 0, source);
  s.chosen = s.names[source.Id - 1];
  return Enter(s, 4);
}

uint16_t SetCapability(Scanner& s, TW_CAPABILITY& capability) {
  if (capability.ConType != 5) return Fail(s, TWCC_BADVALUE);
  s.containers.push_back(capability.hContainer);
  TW_ONEVALUE value = *static_cast<TW_ONEVALUE*>(GlobalLock(capability.hContainer));
  GlobalUnlock(capability.hContainer);
  // 220 becomes 220 - 20 = 200, so a caller that reads the value back sees another than it set.
  if (value.ItemType == TWTY_FIX32) value.Item -= value.Item % 50;
  s.capabilities[capability.Cap] = value;
  return TWRC_SUCCESS;
}

uint16_t GetCapability(Scanner& s, TW_CAPABILITY& capability) {
  if (!s.capabilities.contains(capability.Cap)) return Fail(s, TWCC_BADCAP);
  TW_ONEVALUE value = s.capabilities[capability.Cap];
  value.Item = LOWORD(value.Item) | 0x5A5A0000;  // a fraction, or bytes that mean nothing
  capability.ConType = TWON_ONEVALUE;
  // The caller has to free this block, like those that it passes to SetCapability; IsShutDown
  // checks the whole list.
  capability.hContainer = s.containers.emplace_back(GlobalAlloc(GHND, sizeof value));
  std::memcpy(GlobalLock(capability.hContainer), &value, sizeof value);
  GlobalUnlock(capability.hContainer);
  return TWRC_SUCCESS;
}

uint16_t Enable(Scanner& s, TW_USERINTERFACE& dialog) {
  s.dialog = dialog;
  // With a null window the message goes to the thread's queue, so the transfer becomes ready only
  // when the caller's message loop fetches it and offers it to ProcessEvent.
  PostMessageA(nullptr, kSourceMessage, 0, 0);
  return Enter(s, 5);
}

uint16_t ProcessEvent(Scanner& s, TW_EVENT& event) {
  if (event.pEvent->message != kSourceMessage) return kNotSourceEvent;
  event.TWMessage = s.request;
  if (s.request == MSG_XFERREADY) s.state = 6;
  return TWRC_DSEVENT;
}

uint16_t SendStrip(Scanner& s, TW_IMAGEMEMXFER& strip) {
  const std::vector<Bytes>& rows = s.pages[s.page].rows;
  // One spare byte per row, so that rows cannot be read as if they were packed tightly.
  const uint32_t stride = rows[0].size() + 1;
  if (s.capabilities[ICAP_XFERMECH].Item != 2 || strip.Memory.Flags != 9) return Fail(s, TWCC_BADPROTOCOL);
  if (strip.Memory.Length < stride || s.row == rows.size()) return Fail(s, TWCC_BADVALUE);

  // For rows of 24 bytes the stride is 25, and a buffer of 150 bytes takes 150 / 25 = 6 of them.
  // The last strip takes what is left.
  const uint32_t count = std::min<size_t>(strip.Memory.Length / stride, rows.size() - s.row);
  const uint32_t columns = rows[0].size() * 8 / s.pages[s.page].info.BitsPerPixel;
  // The right side is built in full before the assignment, so the caller's buffer pointer survives
  // it.
  strip = {0, stride, columns, count, 0, static_cast<uint32_t>(s.row), count * stride, strip.Memory};
  for (uint32_t i = 0; i < count; ++i) {
    std::ranges::copy(rows[s.row++], static_cast<uint8_t*>(strip.Memory.TheMem) + i * stride);
  }
  // Runs after the rows are copied, so it can rewrite both header and bytes without changing when
  // the page ends.
  if (s.alter_strip) s.alter_strip(strip);
  s.state = 7;
  if (s.row < rows.size()) return TWRC_SUCCESS;
  if (s.repeats == 0) return TWRC_XFERDONE;
  --s.repeats;
  s.row = 0;
  return TWRC_SUCCESS;
}

// With two pages, ending the first gives Count 1 and state 6, ending the second 0 and state 5. A
// reset passes the number of pages and so reaches 5 at once.
uint16_t SkipTo(Scanner& s, size_t page, TW_PENDINGXFERS& pending) {
  s.page = page;
  s.row = 0;
  pending.Count = s.pages.size() - page;
  return Enter(s, pending.Count ? 6 : 5);
}

uint16_t Copy(auto& target, const auto& source) {
  target = source;
  return TWRC_SUCCESS;
}

struct Operation {
  uint16_t kind, message;
  int first_state, last_state;
  std::function<uint16_t(Scanner&, void*)> run;
};

// Data is deduced from a function pointer, which a lambda does not match by itself; hence the
// unary plus before the lambdas in the table.
template <class Data>
auto With(uint16_t (*run)(Scanner&, Data&)) {
  return [run](Scanner& s, void* data) { return run(s, *static_cast<Data*>(data)); };
}

auto Entering(int state) {
  return [state](Scanner& s, void*) { return Enter(s, state); };
}

// clang-format off
const Operation kOperations[] = {
    {DAT_PARENT, MSG_OPENDSM, 2, 2, Entering(3)},
    {DAT_PARENT, MSG_CLOSEDSM, 3, 3, Entering(2)},
    {DAT_STATUS, MSG_GET, 2, 7, With(+[](Scanner& s, TW_STATUS& t) { return s.status_fails ? kTwainFailure : Copy(t, TW_STATUS{std::exchange(s.condition, 0)}); })},
    {DAT_IDENTITY, MSG_GETDEFAULT, 3, 7, With(+[](Scanner& s, TW_IDENTITY& t) { return Identify(s, 0, t); })},
    {DAT_IDENTITY, MSG_GETFIRST, 3, 7, With(+[](Scanner& s, TW_IDENTITY& t) { return Identify(s, 0, t); })},
    {DAT_IDENTITY, MSG_GETNEXT, 3, 7, With(+[](Scanner& s, TW_IDENTITY& t) { return Identify(s, s.next_name, t); })},
    {DAT_IDENTITY, MSG_USERSELECT, 3, 7, With(+[](Scanner& s, TW_IDENTITY& t) { return Copy(s.chosen, t.ProductName); })},
    {DAT_IDENTITY, MSG_OPENDS, 3, 3, With(OpenSource)},
    {DAT_IDENTITY, MSG_CLOSEDS, 4, 4, Entering(3)},
    {DAT_CAPABILITY, MSG_SET, 4, 4, With(SetCapability)},
    {DAT_CAPABILITY, MSG_GETCURRENT, 4, 7, With(GetCapability)},
    {DAT_IMAGELAYOUT, MSG_SET, 4, 4, With(+[](Scanner& s, TW_IMAGELAYOUT& t) { return Copy(s.frame, t.Frame); })},
    {DAT_IMAGELAYOUT, MSG_GET, 4, 6, With(+[](Scanner& s, TW_IMAGELAYOUT& t) { return Copy(t.Frame, s.frame); })},
    {DAT_USERINTERFACE, MSG_ENABLEDS, 4, 4, With(Enable)},
    {DAT_USERINTERFACE, MSG_DISABLEDS, 5, 5, Entering(4)},
    {DAT_EVENT, MSG_PROCESSEVENT, 5, 7, With(ProcessEvent)},
    {DAT_SETUPMEMXFER, MSG_GET, 4, 6, With(+[](Scanner& s, TW_SETUPMEMXFER& t) { return Copy(t, s.buffer_sizes); })},
    {DAT_IMAGEINFO, MSG_GET, 6, 7, With(+[](Scanner& s, TW_IMAGEINFO& t) { return Copy(t, s.pages[s.page].info); })},
    {DAT_PALETTE8, MSG_GET, 6, 7, With(+[](Scanner& s, TW_PALETTE8& t) { return Copy(t, s.pages[s.page].palette); })},
    {DAT_IMAGEMEMXFER, MSG_GET, 6, 7, With(SendStrip)},
    {DAT_PENDINGXFERS, MSG_ENDXFER, 6, 7, With(+[](Scanner& s, TW_PENDINGXFERS& t) { return SkipTo(s, s.page + 1, t); })},
    {DAT_PENDINGXFERS, MSG_RESET, 6, 6, With(+[](Scanner& s, TW_PENDINGXFERS& t) { return SkipTo(s, s.pages.size(), t); })},
};
// clang-format on

void Note(Scanner& s, unsigned group, unsigned kind, unsigned message, const void* data) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%X/%X/%X", group, kind, message);
  if (kind == DAT_CAPABILITY) {
    std::snprintf(text + length, sizeof text - length, "=%X", static_cast<const TW_CAPABILITY*>(data)->Cap);
  }
  s.calls += std::string(text) + " ";
}

}  // namespace

extern "C" __declspec(dllexport) uint16_t
    AnswerTwainCall(TW_IDENTITY* origin, TW_IDENTITY* destination, uint32_t group, uint16_t kind,
                    uint16_t message, void* data) {
  Scanner& s = *g_scanner;
  Note(s, group, kind, message, data);
  s.application = *origin;
  const bool for_manager = kind == DAT_PARENT || kind == DAT_IDENTITY || kind == DAT_STATUS;
  EXPECT_EQ(destination == nullptr, for_manager) << s.calls;

  const Operation* operation = std::ranges::find_if(
      kOperations, [&](const Operation& known) { return known.kind == kind && known.message == message; });
  if (operation == std::end(kOperations) || s.state < operation->first_state ||
      s.state > operation->last_state) {
    ++s.out_of_turn;
    return Fail(s, TWCC_SEQERROR);
  }
  // Calls are counted after the state check, so one out of turn is not among them. With call = 3
  // the first two matching calls run, the third is refused and the fourth runs again. A refused
  // operation is not run, so the state stays.
  if (kind == s.refusal.kind && message == s.refusal.message &&
      (++s.refusable_calls == s.refusal.call || s.refusal.call == 0)) {
    s.condition = s.refusal.condition;
    return s.refusal.code;
  }
  return operation->run(s, data);
}

ScannedPage PageOf(BitmapHandle& bitmap, int pixel_type) {
  ScannedPage page = {{{200, 0}, {100, 0}, bitmap.Width, bitmap.Height}};
  page.info.BitsPerPixel = bitmap.BitsPerPixel;
  page.info.PixelType = pixel_type;
  for (int y = 0; y < bitmap.Height; ++y) page.rows.push_back(RowOf(bitmap, y));
  // Last entry first, since it is the index that counts.
  for (int i = bitmap.ColorsUsed - 1; i >= 0; --i) {
    RGBQUAD color;
    TR_GetBitmapColors(&bitmap, i, 1, &color);
    page.palette.Colors[page.palette.NumColors++] = {static_cast<uint8_t>(i), color.rgbRed, color.rgbGreen,
                                                     color.rgbBlue};
  }
  return page;
}

Scanner::Scanner(const char* manager) {
  g_scanner = this;
  // This move fails where no manager was installed, which is fine. The copy does not overwrite, so
  // a manager that could not be moved shows up as a failed expectation.
  MoveFileA(InWindowsFolder("twain_32.dll").c_str(), InWindowsFolder("twain_32.kept").c_str());
  EXPECT_TRUE(CopyFileA(BesideProgram(manager).c_str(), InWindowsFolder("twain_32.dll").c_str(), TRUE));
}

Scanner::~Scanner() {
  TR_TwainSetProps(nullptr, nullptr);
  // A loaded DLL cannot be deleted, and a library that failed to close its manager leaves it
  // loaded.
  if (const HMODULE module = GetModuleHandleA("twain_32.dll")) FreeLibrary(module);
  DeleteFileA(InWindowsFolder("twain_32.dll").c_str());
  MoveFileA(InWindowsFolder("twain_32.kept").c_str(), InWindowsFolder("twain_32.dll").c_str());
  // A message that no loop fetched would otherwise reach the next Scanner as its own.
  for (MSG message; PeekMessageA(&message, nullptr, kSourceMessage, kSourceMessage, PM_REMOVE);) {
  }
}

testing::AssertionResult Scanner::IsShutDown(int allowed_out_of_turn) const {
  // GlobalSize gives 0 for a handle that has been freed.
  const auto leaked = std::ranges::count_if(containers, [](HGLOBAL block) { return GlobalSize(block) != 0; });
  const bool loaded = GetModuleHandleA("twain_32.dll");
  if (state == 2 && out_of_turn == allowed_out_of_turn && !leaked && !loaded) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "state " << state << ", " << out_of_turn << " calls out of turn, "
                                     << leaked << " containers left, loaded " << loaded << ", after "
                                     << calls;
}

}  // namespace truv::test
