/*
 * Runs other programs through a shell and trades pictures with them as files. RunTool writes a
 * command to a script and keeps its output; ReadWithImageMagick uses it to convert an image to
 * PPM, which ReadPpm turns into a Picture.
 */
#include "tests/support/tools.h"

#include <cstdlib>

#include "tests/support/harness.h"

namespace truv::test {

testing::AssertionResult RunTool(const std::string& command, std::string* output) {
  // As a script the command keeps its own quotes, which would clash with those of the outer
  // command line.
  const std::string script = TempPath("tool.sh");
  const std::string log = TempPath("tool.log");
  WriteWholeFile(script, Bytes(command.begin(), command.end()));
  const int status =
      std::system(("bash -e -o pipefail '" + script + "' </dev/null >'" + log + "' 2>&1").c_str());
  const Bytes bytes = ReadWholeFile(log);
  const std::string printed(bytes.begin(), bytes.end());
  if (output) *output = printed;
  if (status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "`" << command << "` failed:\n" << printed;
}

void WritePpm(const std::string& path, const Picture& picture) {
  const std::string header =
      "P6 " + std::to_string(picture.width) + " " + std::to_string(picture.height) + " 255\n";
  Bytes file(header.begin(), header.end());
  for (const COLORREF color : picture.pixels) {
    file.insert(file.end(), {GetRValue(color), GetGValue(color), GetBValue(color)});
  }
  WriteWholeFile(path, file);
}

Picture ReadPpm(const std::string& path) {
  const Bytes file = ReadWholeFile(path);
  int width = 0, height = 0, length = 0;
  std::sscanf(std::string(file.begin(), file.end()).c_str(), "P6 %d %d 255%n", &width, &height, &length);
  // length stays 0 unless the whole header matched. One byte of white space follows it, so a 2 x 1
  // picture needs 10 + 1 + 6 = 17 bytes, and 16 are refused.
  if (length == 0 || file.size() <= length + size_t{3} * width * height) {
    ADD_FAILURE() << path << " is not an 8-bit binary PPM file without comments";
    return {};
  }
  return Draw(width, height, [&](int x, int y) {
    const uint8_t* pixel = &file[length + 1 + 3 * (y * width + x)];
    return RGB(pixel[0], pixel[1], pixel[2]);
  });
}

Picture ReadWithImageMagick(const std::string& path) {
  const std::string ppm = TempPath("magick.ppm");
  const testing::AssertionResult converted =
      RunTool("convert '" + path + "[0]' +repage -alpha off -strip -depth 8 " + ppm);
  EXPECT_TRUE(converted);
  return converted ? ReadPpm(ppm) : Picture{};
}

}  // namespace truv::test
