/*
 * Turns a directory block of 64 four-byte words into named fields and prints them. set() walks the
 * block by word number: numeric words pass through the caller's Swap, while text words are copied
 * byte for byte. The constructor leaves the fields at zero, and a later set() refills them from
 * the block, so no init() is needed in between. print() only reads the fields and can be called at
 * any time after construction.
 */
#include "image/AreaDir.h"

#include <cstdio>
#include <cstring>

#include "base/Swap.h"

namespace ZOL {

namespace {

// Word n (from 1) of the directory bytes, in host order.
uint32_t number(const unsigned char* bytes, int n, const Swap& swap) {
  // memcpy lets bytes start at any address, aligned or not. Word 1 sits at offset 0 and word 64 at
  // offset 252.
  uint32_t v;
  memcpy(&v, bytes + 4 * (n - 1), 4);
  swap.swap4(&v);
  return v;
}

// The same 32 bits read as two's complement, so a word of 0xFFFFFFFF becomes -1.
int32_t signedNumber(const unsigned char* bytes, int n, const Swap& swap) {
  return int32_t(number(bytes, n, swap));
}

// Characters keep their byte order, so no swap is applied. No NUL is added either: dst must hold 4
// * words bytes, and readers must limit the length themselves.
void text(char* dst, const unsigned char* bytes, int n, int words) { memcpy(dst, bytes + 4 * (n - 1), 4 * words); }

}  // namespace

AreaDir::AreaDir() {
  init();
  // init() does not touch reserved and ncards, so they are zeroed here; calling init() later keeps
  // whatever set() put in them.
  for (uint32_t& r : reserved) r = 0;
  ncards = 0;
}

int AreaDir::init() {
  status = type = satid = ndate = ntime = 0;
  lcor = ecor = zcor = 0;
  lsiz = esiz = zsiz = lres = eres = bands = yzprefix = projnum = cdate = ctime = filtmap = imageid = 0;
  for (uint32_t& r : resvid) r = 0;
  memset(comments, 0, sizeof comments);
  calkey = navkey = navkey2 = lprefix = 0;
  for (uint32_t& p : pdl) p = 0;
  band8 = idate = itime = startscan = doclen = callen = levlen = 0;
  memset(stype, 0, sizeof stype);
  memset(ctype, 0, sizeof ctype);
  return 1;
}

// b must offer at least 256 readable bytes, as word 64 ends there. The values are not checked, and
// 1 comes back for any content.
int AreaDir::set(const unsigned char* b, const Swap& s) {
  status = number(b, 1, s);
  type = number(b, 2, s);
  satid = number(b, 3, s);
  ndate = number(b, 4, s);
  ntime = number(b, 5, s);
  lcor = signedNumber(b, 6, s);
  ecor = signedNumber(b, 7, s);
  zcor = signedNumber(b, 8, s);
  lsiz = number(b, 9, s);
  esiz = number(b, 10, s);
  zsiz = number(b, 11, s);
  lres = number(b, 12, s);
  eres = number(b, 13, s);
  bands = number(b, 14, s);
  yzprefix = number(b, 15, s);
  projnum = number(b, 16, s);
  cdate = number(b, 17, s);
  ctime = number(b, 18, s);
  filtmap = number(b, 19, s);
  imageid = number(b, 20, s);
  for (int i = 0; i < 4; i++) resvid[i] = number(b, 21 + i, s);
  // Eight words from word 25 are bytes 96 to 127, which is why the numbers resume at word 33.
  text(comments, b, 25, 8);
  calkey = number(b, 33, s);
  navkey = number(b, 34, s);
  navkey2 = number(b, 35, s);
  lprefix = number(b, 36, s);
  for (int i = 0; i < 8; i++) pdl[i] = number(b, 37 + i, s);
  band8 = number(b, 45, s);
  idate = number(b, 46, s);
  itime = number(b, 47, s);
  startscan = number(b, 48, s);
  doclen = number(b, 49, s);
  callen = number(b, 50, s);
  levlen = number(b, 51, s);
  text(stype, b, 52, 1);
  text(ctype, b, 53, 1);
  for (int i = 0; i < 10; i++) reserved[i] = number(b, 54 + i, s);
  ncards = number(b, 64, s);
  return 1;
}

int AreaDir::print() const {
  std::printf("Status:  %u\n", status);
  std::printf("Type:    %u\n", type);
  std::printf("Satid:   %u\n", satid);
  std::printf("NDate:   %u\n", ndate);
  std::printf("NTime:   %u\n", ntime);
  std::printf("LCor:    %d\n", lcor);
  std::printf("ECor:    %d\n", ecor);
  std::printf("ZCor:    %d\n", zcor);
  std::printf("LSize:   %u\n", lsiz);
  std::printf("ESize:   %u\n", esiz);
  std::printf("ZSize:   %u\n", zsiz);
  std::printf("LRes:    %u\n", lres);
  std::printf("ERes:    %u\n", eres);
  std::printf("Bands:   %u\n", bands);
  std::printf("YZPref:  %u\n", yzprefix);
  std::printf("ProjNum: %u\n", projnum);
  std::printf("CDate:   %u\n", cdate);
  std::printf("CTime:   %u\n", ctime);
  std::printf("FiltMap: %u\n", filtmap);
  std::printf("ImageId: %u\n", imageid);
  for (int i = 0; i < 4; i++) std::printf("ResvId[%d]: %u\n", i, resvid[i]);
  // The precision stops printf after 32 bytes, needed because the field may have no NUL; stype and
  // ctype below are limited to 4 in the same way.
  std::printf("Comment: %32.32s\n", comments);
  std::printf("CalKey:  %u\n", calkey);
  std::printf("NavKey:  %u\n", navkey);
  std::printf("NavKey2: %u\n", navkey2);
  std::printf("LPrefix: %u\n", lprefix);
  for (int i = 0; i < 8; i++) std::printf("PDL[%d]: %u\n", i, pdl[i]);
  std::printf("Band8:  %u\n", band8);
  std::printf("IDate:  %u\n", idate);
  std::printf("ITime:  %u\n", itime);
  std::printf("StScan: %u\n", startscan);
  std::printf("DocLen: %u\n", doclen);
  std::printf("CalLen: %u\n", callen);
  std::printf("LevLen: %u\n", levlen);
  std::printf("SType:  %4.4s\n", stype);
  std::printf("CType:  %4.4s\n", ctype);
  return 1;
}

}  // namespace ZOL
