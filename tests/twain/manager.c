// The TWAIN_32.DLL of the tests. It hands every call to the test program: see tests/support/scanner.h.

#include <windows.h>

typedef WORD (*Answer)(void* origin, void* destination, DWORD group, WORD kind, WORD message, void* data);

__declspec(dllexport) WORD WINAPI
    DSM_Entry(void* origin, void* destination, DWORD group, WORD kind, WORD message, void* data) {
  const Answer answer = (Answer)(void (*)(void))GetProcAddress(GetModuleHandleA(NULL), "AnswerTwainCall");
  return answer(origin, destination, group, kind, message, data);
}
