#include "exchange/ksexpbuf.h"

int TLQuickSort::Sort(int lo, int hi) {
  // A partition sort that follows the pivot's index, since elements move
  // only through ExChange. The smaller part is sorted by recursion and the
  // larger one by the loop, so the depth stays logarithmic on any input.
  while (lo < hi) {
    int i = lo, j = hi, p = lo + (hi - lo) / 2;
    do {
      while (SortCompare(i, p) < 0) ++i;
      while (SortCompare(p, j) < 0) --j;
      if (i <= j) {
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ExChange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j && Sort(lo, j) != 0) return -1;
      SetNumDone(j);
      lo = i;
    } else {
      if (i < hi && Sort(i, hi) != 0) return -1;
      SetNumDone(hi);
      hi = j;
    }
  }
  SetNumDone(hi);
  return 0;
}

int TLQuickSort::Find(int lo, int hi) {
  if (!Sorted) {
    Sort(lo, hi);
    Sorted = true;
  }
  while (lo <= hi) {
    int m = lo + (hi - lo) / 2;
    int c = FindCompare(m);
    if (c == 0) return m;
    if (c < 0)
      hi = m - 1;
    else
      lo = m + 1;
  }
  InsertPlace = hi + 1;
  return -1;
}

int TLQuickSort::FindInsertPlace(int lo, int hi) {
  if (!Sorted) {
    Sort(lo, hi);
    Sorted = true;
  }
  if (hi < lo) return lo;  // nothing to compare with: the key goes first
  if (FindCompare(lo) < 0) return 0;
  if (FindCompare(hi) > 0) return hi + 1;
  InsertPlace = -1;
  Find(lo, hi);
  return InsertPlace;
}
