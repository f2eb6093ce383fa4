// The controls of the Win32 stand-in. The test program calls Reset() after every test.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace truv::standin {

enum class System {
  kWindowsNt,
  kWin32s,
  kWin32sLowMemory,  // Bitmap storage cannot be allocated, so bitmaps land on disk.
};

// Restarts the library on another system. A program starts on the one that the environment variable
// TRUV_SYSTEM names: "win32s", "win32s-disk" or, by default, "nt".
void SetSystem(System system);

// With 8 the screen is a palette device that holds the 20 static colours. The default is 24.
void SetScreenDepth(int bits_per_pixel);

// Makes the n-th allocation from now fail, counting from 1; 0 makes none fail. Allocations are the calls that
// make or resize a block, a mapping, a view or a GDI object. To try every one that an operation makes:
//
//   for (int n = 1;; ++n) {
//     FailAllocation(n);
//     const int result = Operation();
//     if (!AllocationFailed()) break;
//     EXPECT_EQ(result, ERR_NO_MEMORY);
//   }
void FailAllocation(int n);
bool AllocationFailed();

// The same for the calls that create, open, read, write, seek in, truncate or close a file.
void FailFileCall(int n);
bool FileCallFailed();

// Makes every block or mapping larger than this fail. The default is what a 32-bit process can address.
void LimitAllocationSize(size_t bytes);

// Puts a library with this file name into the program's folder, with every entry point that is asked of it.
// None of them may be called. It stays until Reset(), and the library finds it when it starts next.
void InstallLibrary(const char* file);

// From now on, until Reset(), the journal names the calls that load or free a library, find or free a
// resource, free a block of memory, or register or unregister the window class, in the order of the calls.
void StartJournal();
std::vector<std::string> Journal();

struct Usage {
  int64_t blocks = 0;      // Global memory blocks and mappings.
  int64_t bytes = 0;       // In those blocks.
  int64_t handles = 0;     // Of every kind but files, and views of mappings.
  int64_t files = 0;       // Open ones.
  int64_t temp_files = 0;  // Made by GetTempFileNameA and not yet deleted.

  bool operator==(const Usage&) const = default;
};

// What is in use now.
Usage Live();

// The most that Live().bytes has been since the last ResetPeakBytes() or Reset().
int64_t PeakBytes();
void ResetPeakBytes();

// Puts every control back and restarts the library, which frees what it keeps between calls.
void Reset();

}  // namespace truv::standin
