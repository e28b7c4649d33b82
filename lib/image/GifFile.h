// GIF image files: a reader of GIF87a and GIF89a and a GIF89a writer with its own LZW coder.
#pragma once

#include "base/File.h"
#include "base/FileAttr.h"
#include "base/OutputFile.h"
#include "base/String.h"
#include "image/Image.h"

namespace ZOL {

// One node of the writer's string table: the string "prefix code, then pixel p" under the key
// prefix + 4096 * p, with the code the string got.
struct GifHashNode {
  int hash;
  int val;
  GifHashNode* next;
};

// Reads the first image of a GIF into an Image of the logical screen's size, the image at its own
// place on the screen (cut where it reaches past it) and the rest of the screen the background
// colour index (0 when the screen has no global colour table or the index lies beyond it), with
// the global colour table, or the image's local one when it has it, as the colour table; comments
// carry the description ("ti="), the date label ("dt=") and the map domain ("pd=" or "proj=").
// Writes an Image as an indexed GIF89a of at most 256 colours, with its description and domain as
// comments and its transparent colour in a graphic control extension.
//
// Results are 1 or 0. A read answers 0 for a file that is not a GIF, is cut short before its image
// is whole, or breaks the LZW rules; the pixels decoded up to the fault stay in the image. A write
// answers 0 for an image that GIF cannot hold (pixels of more than 8 bits, a side beyond 65535
// pixels) and for any failed write; the file then never takes its final name.
class GifFile {
public:
  GifFile();
  GifFile(const char* name, int access);
  ~GifFile();
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  int init();
  // access FileAttr::READ reads, FileAttr::WRITE writes (through a temporary name that becomes the
  // file's name when the write completes); 1 when the file is open.
  int open(const char* name, int access);
  bool isOpen() const { return opened; }
  // Closes the file; a file opened for writing whose write did not complete is discarded.
  int close();
  int setInterlace(int inter) {
    use_inter = inter;
    return 1;
  }
  // Writes the image and closes the file.
  int write(Image& img);
  int read(Image& img);

  // The LZW steps. outCode appends a code to the output (the end code flushes it); clearTable empties
  // the writer's string table; readData reads the next code into coded_data (0 when the data ends);
  // pushPix/popPix work the reader's pixel stack (pushPix 0 when full, popPix -1 when empty).
  int outCode(unsigned code);
  int clearTable();
  int readData();
  int pushPix(int v);
  int popPix();

private:
  static constexpr int kTableSize = 4096;
  static constexpr int kStackSize = 5000;
  static constexpr int kBufSize = 1000;

  // Reading: the blocks before the image, the extensions, the image descriptor and its LZW data.
  int readExtension(Image& img);
  int readSubBlock(int& length);
  int skipSubBlocks();
  void applyComment(Image& img, const char* text);
  int readColorTable(Image& img, int n);
  int readImage(Image& img);
  void fillBackground(Image& img, int left, int top);
  int decode(Image& img, int left, int top, bool interlaced);
  // Writing: the header and extensions, the LZW data, one write of n bytes.
  int writeHeader(Image& img, Image& c, int tableBits, int ncolors);
  int writeComment(const char* key, const char* text);
  int writePixels(Image& c);
  int put(const void* bytes, int n);

  File file;          // the file being read
  OutputFile output;  // the file being written, under a temporary name until it is complete
  int access;
  bool opened;
  bool write_failed;
  String name;
  unsigned char data[kBufSize];
  int width, height;
  int depth;
  int background;  // the screen's background colour index, as the screen shows it
  int use_inter;
  int trans;
  int glob_color_exist, glob_color_size;
  int local_color_exist, local_color_size;
  int data_size, data_ind;
  int code_size;
  int clear_code, end_info_code;
  int coded_data, coded_prev;
  int coded_mask, coded_size;
  int tab_pfix[kTableSize];
  int tab_ext[kTableSize];
  int tab_ind;
  int pix_stack[kStackSize];
  int pix_ptr;
  unsigned data_bits;
  unsigned temp_data;
  GifHashNode* htable[kTableSize];
  GifHashNode* nodes;  // the nodes of the string table, one per code, allocated for a write
  int hnodes;
  unsigned cur_data, prev_data;
  int out_bytes;
  int64_t num_pixel;
};

}  // namespace ZOL
