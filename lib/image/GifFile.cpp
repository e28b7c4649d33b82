/*
 * Holds the open and close steps of a GIF file and the bit-level LZW steps that its reader and
 * writer build on. outCode() packs codes into sub-blocks and readData() unpacks them, both through
 * temp_data and data_bits, with coded_size as the current code width. code_size and end_info_code
 * must be set before clearTable(), which derives the starting width and first free code from them.
 */
#include "image/GifFile.h"


namespace ZOL {

GifFile::GifFile() : access(0), opened(false), write_failed(false), nodes(nullptr) { init(); }

GifFile::GifFile(const char* fname, int acc) : GifFile() { open(fname, acc); }

GifFile::~GifFile() {
  close();
  delete[] nodes;
}

int GifFile::init() {
  use_inter = 0;
  trans = -1;
  width = height = depth = 0;
  background = 0;
  glob_color_exist = glob_color_size = 0;
  local_color_exist = local_color_size = 0;
  data_size = data_ind = 0;
  code_size = 0;
  clear_code = end_info_code = 0;
  coded_data = 0;
  coded_prev = -1;
  coded_mask = coded_size = 0;
  tab_ind = 0;
  pix_ptr = 0;
  data_bits = temp_data = 0;
  for (GifHashNode*& h : htable) h = nullptr;
  hnodes = 0;
  cur_data = prev_data = 0;
  out_bytes = 1;
  num_pixel = 0;
  return 1;
}

int GifFile::open(const char* fname, int acc) {
  if (opened) close();
  access = acc;
  // put() refuses all output once this flag is set, so each opening has to clear it.
  write_failed = false;
  name.copy(fname ? fname : "");
  if (!fname || !*fname) return 0;
  opened = OutputFile::openByAccess(acc, fname, file, output) != 0;
  return opened ? 1 : 0;
}

int GifFile::close() {
  clearTable();
  if (!opened) return 1;
  OutputFile::closeByAccess(access, file, output);
  opened = false;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// LZW steps shared by the reader and the writer

int GifFile::outCode(unsigned code) {
  // Codes are packed least significant bit first, in sub-blocks of at most 254 bytes.
  temp_data |= code << data_bits;
  // With 3-bit codes, 4, 1 and 5 gather as 4 + 8 + 320 = 332: byte 0x4C goes out and one bit, 1,
  // stays for the next byte.
  data_bits += unsigned(coded_size);
  while (data_bits >= 8) {
    data[out_bytes++] = (unsigned char)(temp_data & 0xFF);
    temp_data >>= 8;
    data_bits -= 8;
    if (out_bytes == 255) {
      data[0] = 254;
      put(data, 255);
      out_bytes = 1;
    }
  }
  // The decoder widens its codes once the table has a code beyond the current width; the encoder
  // does so at the same point, after the code that the decoder will have made that entry for.
  if (hnodes > coded_mask && coded_size <= 11) {
    // For code_size 2 the mask starts at 7, so the call that finds hnodes at 8 still packs 3 bits
    // and the next code takes 4.
    coded_size++;
    coded_mask = (1 << coded_size) - 1;
  }
  if (int(code) == end_info_code) {
    if (data_bits > 0) {
      data[out_bytes++] = (unsigned char)(temp_data & 0xFF);
      temp_data = 0;
      data_bits = 0;
      if (out_bytes == 255) {
        data[0] = 254;
        put(data, 255);
        out_bytes = 1;
      }
    }
    // data[0] is kept for the length, so out_bytes of 1 means an empty block. The zero block that
    // ends the data is left to write().
    if (out_bytes > 1) {
      data[0] = (unsigned char)(out_bytes - 1);
      put(data, out_bytes);
      out_bytes = 1;
    }
  }
  return 1;
}

int GifFile::clearTable() {
  for (GifHashNode*& h : htable) h = nullptr;
  coded_size = code_size + 1;
  coded_mask = (1 << coded_size) - 1;
  hnodes = end_info_code + 1;
  return 1;
}

int GifFile::readData() {
  while (data_bits < unsigned(coded_size)) {
    if (data_ind >= data_size) {
      int length = 0;
      if (!readSubBlock(length) || length == 0) return 0;
      data_size = length;
      data_ind = 0;
    }
    temp_data |= unsigned(data[data_ind++]) << data_bits;
    data_bits += 8;
  }
  // Bits above the mask belong to later codes and stay in temp_data: 0x4C at 3 bits gives 4, then
  // 1, and leaves two bits.
  coded_data = int(temp_data & unsigned(coded_mask));
  temp_data >>= coded_size;
  data_bits -= unsigned(coded_size);
  return 1;
}

int GifFile::pushPix(int v) {
  if (pix_ptr >= kStackSize) return 0;
  pix_stack[pix_ptr++] = v;
  return 1;
}

// Pixel values are not negative, so -1 can end the reader's popping loop.
int GifFile::popPix() { return pix_ptr > 0 ? pix_stack[--pix_ptr] : -1; }

}  // namespace ZOL
