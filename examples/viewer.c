// Shows an image file in a bitmap window. + and - zoom, F fits the image to the window, R turns it.

#include <ctype.h>
#include <stdio.h>
#include <truv.h>

#define FITTED (BWS_FITTOWINDOW | BWS_CENTER)

static void SetFitted(HWND window, BOOL fitted) {
  const DWORD style = (GetWindowLongA(window, GWL_STYLE) & ~FITTED) | WS_HSCROLL | WS_VSCROLL;
  SendMessageA(window, BWM_SETSTYLE, fitted, fitted ? style | FITTED : style);
}

static void OnKey(HWND window, WPARAM typed) {
  static WindowZoomParams view = {sizeof view, 100, TRUE};
  const int key = tolower((int)typed);
  if (key == 'f') SetFitted(window, TRUE);
  if (key == 'r') SendMessageA(window, BWM_ROTATE, TRUE, MAKELPARAM(90, TRUE));
  if (key != '+' && key != '-') return;

  if (key == '+' && view.Zoom < 1600) view.Zoom *= 2;
  if (key == '-' && view.Zoom > 25) view.Zoom /= 2;
  SetFitted(window, FALSE);
  SendMessageA(window, BWM_ZOOMAT, TRUE, (LPARAM)&view);
}

int main(int argc, char** argv) {
  // A program that only sends messages would not load the library, and its class would be missing.
  VersionRecord version;
  TR_VersionInfo(&version);
  if (argc != 2) {
    fprintf(stderr, "usage: viewer FILE\n");
    return 2;
  }

  const HWND window = CreateWindowA(TR_WINDOW_CLASS, argv[1], WS_OVERLAPPEDWINDOW | BWS_THUMBTRACK | FITTED,
                                    CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, NULL, NULL, NULL, NULL);
  WindowLoadParams file = {sizeof file};
  lstrcpynA(file.FileName, argv[1], sizeof file.FileName);
  const int result = (int)SendMessageA(window, BWM_LOAD, TRUE, (LPARAM)&file);
  if (result != SUCCESS) {
    fprintf(stderr, "%s cannot load %s: result %d\n", version.Product, argv[1], result);
    return 1;
  }

  ShowWindow(window, SW_SHOW);
  for (MSG message; GetMessageA(&message, NULL, 0, 0) > 0;) {
    if (message.message == WM_CHAR) OnKey(window, message.wParam);
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
