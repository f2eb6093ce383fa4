/*
 * Recognises which of the three kinds a compressed file is, and reads and writes Huffman tables as
 * code counts followed by symbols. Opening a file probes it as well, and success leaves it at its
 * start for the header readers.
 */
#include "codec/container.h"

#include "formats/format_table.h"

namespace truv {

int ReadHuffmanSpec(ByteReader& in, jpeg::HuffmanSpec& spec) {
  TRY(ReadBytes(in, spec.counts));
  const size_t count = jpeg::SymbolCount(spec);
  // The counts come from the file and may add up to more symbols than the array holds, so the sum
  // is tested before anything is read into it.
  return count <= spec.symbols.size() ? ReadBytes(in, std::span(spec.symbols).first(count))
                                      : ERR_UNKNOWN_FORMAT;
}

void WriteHuffmanSpec(BlockWriter& out, const jpeg::HuffmanSpec& spec) {
  PutBytes(out, spec.counts);
  PutBytes(out, std::span(spec.symbols).first(jpeg::SymbolCount(spec)));
}

int ProbeCompressedFile(ByteReader& in, Container& container) {
  // JFIF is only what remains when the other two do not match; the header check below then
  // confirms or refuses it.
  container = IsOwnFile(in)              ? Container::kOwn
              : PeekText(in, 3) == "II*" ? Container::kTiff
                                         : Container::kJfif;
  if (container == Container::kOwn) return SUCCESS;
  FileInfoRecord info;
  const int answer = (container == Container::kTiff ? GetTiffJpegFileInfo : GetJpegFileInfo)(in, info);
  Rewind(in);
  // A failed read takes precedence over the answer, so a disk error is not mistaken for an unknown
  // format.
  if (in.file->failure != SUCCESS) return ERR_READ;
  return answer == SUCCESS || answer == ERR_NO_MEMORY ? answer : ERR_UNKNOWN_FORMAT;
}

int OpenCompressedFile(ByteReader& in, const char* name, Container& container) {
  const int opened = Open(in, name);
  if (opened != SUCCESS) return opened == ERR_NO_MEMORY ? opened : ERR_UNKNOWN_FORMAT;
  return ProbeCompressedFile(in, container);
}

}  // namespace truv
