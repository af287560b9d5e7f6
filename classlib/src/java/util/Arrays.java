package java.util;

import java.lang.reflect.Array;

/**
 * Sorting, searching, comparing, filling, copying and printing arrays. Sorts are stable merge
 * sorts; float and double sort in the total order of Float.compare and Double.compare (-0.0
 * before 0.0, NaN last).
 */
public final class Arrays {
  private static final int INSERTION_SORT_THRESHOLD = 16;

  private Arrays() {}

  static void rangeCheck(int arrayLength, int fromIndex, int toIndex) {
    if (fromIndex > toIndex) {
      throw new IllegalArgumentException(
          "fromIndex(" + fromIndex + ") > toIndex(" + toIndex + ")");
    }
    if (fromIndex < 0) {
      throw new ArrayIndexOutOfBoundsException(fromIndex);
    }
    if (toIndex > arrayLength) {
      throw new ArrayIndexOutOfBoundsException(toIndex);
    }
  }

  public static void sort(int[] a) {
    sortRange(a, 0, a.length);
  }

  public static void sort(int[] a, int fromIndex, int toIndex) {
    rangeCheck(a.length, fromIndex, toIndex);
    sortRange(a, fromIndex, toIndex);
  }

  private static void sortRange(int[] a, int from, int to) {
    if (to - from <= INSERTION_SORT_THRESHOLD) {
      for (int i = from + 1; i < to; i++) {
        int x = a[i];
        int j = i - 1;
        while (j >= from && x < a[j]) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
      return;
    }
    int[] tmp = new int[to - from];
    for (int width = 1; width < to - from; width <<= 1) {
      for (int lo = from; lo < to - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, to);
        if (!(a[mid] < a[mid - 1])) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = a[j] < a[i] ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  public static int binarySearch(int[] a, int key) {
    return binarySearch0(a, 0, a.length, key);
  }

  public static int binarySearch(int[] a, int fromIndex, int toIndex, int key) {
    rangeCheck(a.length, fromIndex, toIndex);
    return binarySearch0(a, fromIndex, toIndex, key);
  }

  private static int binarySearch0(int[] a, int fromIndex, int toIndex, int key) {
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      int midVal = a[mid];
      if (midVal < key) {
        low = mid + 1;
      } else if (key < midVal) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(int[] a, int[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(a[i] == a2[i])) {
        return false;
      }
    }
    return true;
  }

  public static void fill(int[] a, int val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(int[] a, int fromIndex, int toIndex, int val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static int[] copyOf(int[] original, int newLength) {
    int[] copy = new int[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static int[] copyOfRange(int[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    int[] copy = new int[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(int[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (int element : a) {
      result = 31 * result + element;
    }
    return result;
  }

  public static String toString(int[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static void sort(long[] a) {
    sortRange(a, 0, a.length);
  }

  public static void sort(long[] a, int fromIndex, int toIndex) {
    rangeCheck(a.length, fromIndex, toIndex);
    sortRange(a, fromIndex, toIndex);
  }

  private static void sortRange(long[] a, int from, int to) {
    if (to - from <= INSERTION_SORT_THRESHOLD) {
      for (int i = from + 1; i < to; i++) {
        long x = a[i];
        int j = i - 1;
        while (j >= from && x < a[j]) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
      return;
    }
    long[] tmp = new long[to - from];
    for (int width = 1; width < to - from; width <<= 1) {
      for (int lo = from; lo < to - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, to);
        if (!(a[mid] < a[mid - 1])) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = a[j] < a[i] ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  public static int binarySearch(long[] a, long key) {
    return binarySearch0(a, 0, a.length, key);
  }

  public static int binarySearch(long[] a, int fromIndex, int toIndex, long key) {
    rangeCheck(a.length, fromIndex, toIndex);
    return binarySearch0(a, fromIndex, toIndex, key);
  }

  private static int binarySearch0(long[] a, int fromIndex, int toIndex, long key) {
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      long midVal = a[mid];
      if (midVal < key) {
        low = mid + 1;
      } else if (key < midVal) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(long[] a, long[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(a[i] == a2[i])) {
        return false;
      }
    }
    return true;
  }

  public static void fill(long[] a, long val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(long[] a, int fromIndex, int toIndex, long val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static long[] copyOf(long[] original, int newLength) {
    long[] copy = new long[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static long[] copyOfRange(long[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    long[] copy = new long[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(long[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (long element : a) {
      result = 31 * result + (int) (element ^ (element >>> 32));
    }
    return result;
  }

  public static String toString(long[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static void sort(short[] a) {
    sortRange(a, 0, a.length);
  }

  public static void sort(short[] a, int fromIndex, int toIndex) {
    rangeCheck(a.length, fromIndex, toIndex);
    sortRange(a, fromIndex, toIndex);
  }

  private static void sortRange(short[] a, int from, int to) {
    if (to - from <= INSERTION_SORT_THRESHOLD) {
      for (int i = from + 1; i < to; i++) {
        short x = a[i];
        int j = i - 1;
        while (j >= from && x < a[j]) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
      return;
    }
    short[] tmp = new short[to - from];
    for (int width = 1; width < to - from; width <<= 1) {
      for (int lo = from; lo < to - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, to);
        if (!(a[mid] < a[mid - 1])) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = a[j] < a[i] ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  public static int binarySearch(short[] a, short key) {
    return binarySearch0(a, 0, a.length, key);
  }

  public static int binarySearch(short[] a, int fromIndex, int toIndex, short key) {
    rangeCheck(a.length, fromIndex, toIndex);
    return binarySearch0(a, fromIndex, toIndex, key);
  }

  private static int binarySearch0(short[] a, int fromIndex, int toIndex, short key) {
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      short midVal = a[mid];
      if (midVal < key) {
        low = mid + 1;
      } else if (key < midVal) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(short[] a, short[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(a[i] == a2[i])) {
        return false;
      }
    }
    return true;
  }

  public static void fill(short[] a, short val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(short[] a, int fromIndex, int toIndex, short val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static short[] copyOf(short[] original, int newLength) {
    short[] copy = new short[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static short[] copyOfRange(short[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    short[] copy = new short[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(short[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (short element : a) {
      result = 31 * result + element;
    }
    return result;
  }

  public static String toString(short[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static void sort(char[] a) {
    sortRange(a, 0, a.length);
  }

  public static void sort(char[] a, int fromIndex, int toIndex) {
    rangeCheck(a.length, fromIndex, toIndex);
    sortRange(a, fromIndex, toIndex);
  }

  private static void sortRange(char[] a, int from, int to) {
    if (to - from <= INSERTION_SORT_THRESHOLD) {
      for (int i = from + 1; i < to; i++) {
        char x = a[i];
        int j = i - 1;
        while (j >= from && x < a[j]) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
      return;
    }
    char[] tmp = new char[to - from];
    for (int width = 1; width < to - from; width <<= 1) {
      for (int lo = from; lo < to - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, to);
        if (!(a[mid] < a[mid - 1])) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = a[j] < a[i] ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  public static int binarySearch(char[] a, char key) {
    return binarySearch0(a, 0, a.length, key);
  }

  public static int binarySearch(char[] a, int fromIndex, int toIndex, char key) {
    rangeCheck(a.length, fromIndex, toIndex);
    return binarySearch0(a, fromIndex, toIndex, key);
  }

  private static int binarySearch0(char[] a, int fromIndex, int toIndex, char key) {
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      char midVal = a[mid];
      if (midVal < key) {
        low = mid + 1;
      } else if (key < midVal) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(char[] a, char[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(a[i] == a2[i])) {
        return false;
      }
    }
    return true;
  }

  public static void fill(char[] a, char val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(char[] a, int fromIndex, int toIndex, char val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static char[] copyOf(char[] original, int newLength) {
    char[] copy = new char[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static char[] copyOfRange(char[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    char[] copy = new char[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(char[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (char element : a) {
      result = 31 * result + element;
    }
    return result;
  }

  public static String toString(char[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static void sort(byte[] a) {
    sortRange(a, 0, a.length);
  }

  public static void sort(byte[] a, int fromIndex, int toIndex) {
    rangeCheck(a.length, fromIndex, toIndex);
    sortRange(a, fromIndex, toIndex);
  }

  private static void sortRange(byte[] a, int from, int to) {
    if (to - from <= INSERTION_SORT_THRESHOLD) {
      for (int i = from + 1; i < to; i++) {
        byte x = a[i];
        int j = i - 1;
        while (j >= from && x < a[j]) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
      return;
    }
    byte[] tmp = new byte[to - from];
    for (int width = 1; width < to - from; width <<= 1) {
      for (int lo = from; lo < to - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, to);
        if (!(a[mid] < a[mid - 1])) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = a[j] < a[i] ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  public static int binarySearch(byte[] a, byte key) {
    return binarySearch0(a, 0, a.length, key);
  }

  public static int binarySearch(byte[] a, int fromIndex, int toIndex, byte key) {
    rangeCheck(a.length, fromIndex, toIndex);
    return binarySearch0(a, fromIndex, toIndex, key);
  }

  private static int binarySearch0(byte[] a, int fromIndex, int toIndex, byte key) {
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      byte midVal = a[mid];
      if (midVal < key) {
        low = mid + 1;
      } else if (key < midVal) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(byte[] a, byte[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(a[i] == a2[i])) {
        return false;
      }
    }
    return true;
  }

  public static void fill(byte[] a, byte val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(byte[] a, int fromIndex, int toIndex, byte val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static byte[] copyOf(byte[] original, int newLength) {
    byte[] copy = new byte[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static byte[] copyOfRange(byte[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    byte[] copy = new byte[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(byte[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (byte element : a) {
      result = 31 * result + element;
    }
    return result;
  }

  public static String toString(byte[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static void sort(float[] a) {
    sortRange(a, 0, a.length);
  }

  public static void sort(float[] a, int fromIndex, int toIndex) {
    rangeCheck(a.length, fromIndex, toIndex);
    sortRange(a, fromIndex, toIndex);
  }

  private static void sortRange(float[] a, int from, int to) {
    if (to - from <= INSERTION_SORT_THRESHOLD) {
      for (int i = from + 1; i < to; i++) {
        float x = a[i];
        int j = i - 1;
        while (j >= from && Float.compare(x, a[j]) < 0) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
      return;
    }
    float[] tmp = new float[to - from];
    for (int width = 1; width < to - from; width <<= 1) {
      for (int lo = from; lo < to - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, to);
        if (!(Float.compare(a[mid], a[mid - 1]) < 0)) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = Float.compare(a[j], a[i]) < 0 ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  public static int binarySearch(float[] a, float key) {
    return binarySearch0(a, 0, a.length, key);
  }

  public static int binarySearch(float[] a, int fromIndex, int toIndex, float key) {
    rangeCheck(a.length, fromIndex, toIndex);
    return binarySearch0(a, fromIndex, toIndex, key);
  }

  private static int binarySearch0(float[] a, int fromIndex, int toIndex, float key) {
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      float midVal = a[mid];
      if (Float.compare(midVal, key) < 0) {
        low = mid + 1;
      } else if (Float.compare(key, midVal) < 0) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(float[] a, float[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(Float.floatToIntBits(a[i]) == Float.floatToIntBits(a2[i]))) {
        return false;
      }
    }
    return true;
  }

  public static void fill(float[] a, float val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(float[] a, int fromIndex, int toIndex, float val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static float[] copyOf(float[] original, int newLength) {
    float[] copy = new float[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static float[] copyOfRange(float[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    float[] copy = new float[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(float[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (float element : a) {
      result = 31 * result + Float.floatToIntBits(element);
    }
    return result;
  }

  public static String toString(float[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static void sort(double[] a) {
    sortRange(a, 0, a.length);
  }

  public static void sort(double[] a, int fromIndex, int toIndex) {
    rangeCheck(a.length, fromIndex, toIndex);
    sortRange(a, fromIndex, toIndex);
  }

  private static void sortRange(double[] a, int from, int to) {
    if (to - from <= INSERTION_SORT_THRESHOLD) {
      for (int i = from + 1; i < to; i++) {
        double x = a[i];
        int j = i - 1;
        while (j >= from && Double.compare(x, a[j]) < 0) {
          a[j + 1] = a[j];
          j--;
        }
        a[j + 1] = x;
      }
      return;
    }
    double[] tmp = new double[to - from];
    for (int width = 1; width < to - from; width <<= 1) {
      for (int lo = from; lo < to - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, to);
        if (!(Double.compare(a[mid], a[mid - 1]) < 0)) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = Double.compare(a[j], a[i]) < 0 ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  public static int binarySearch(double[] a, double key) {
    return binarySearch0(a, 0, a.length, key);
  }

  public static int binarySearch(double[] a, int fromIndex, int toIndex, double key) {
    rangeCheck(a.length, fromIndex, toIndex);
    return binarySearch0(a, fromIndex, toIndex, key);
  }

  private static int binarySearch0(double[] a, int fromIndex, int toIndex, double key) {
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      double midVal = a[mid];
      if (Double.compare(midVal, key) < 0) {
        low = mid + 1;
      } else if (Double.compare(key, midVal) < 0) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(double[] a, double[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(Double.doubleToLongBits(a[i]) == Double.doubleToLongBits(a2[i]))) {
        return false;
      }
    }
    return true;
  }

  public static void fill(double[] a, double val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(double[] a, int fromIndex, int toIndex, double val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static double[] copyOf(double[] original, int newLength) {
    double[] copy = new double[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static double[] copyOfRange(double[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    double[] copy = new double[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(double[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (double element : a) {
      long bits = Double.doubleToLongBits(element);
      result = 31 * result + (int) (bits ^ (bits >>> 32));
    }
    return result;
  }

  public static String toString(double[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static boolean equals(boolean[] a, boolean[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!(a[i] == a2[i])) {
        return false;
      }
    }
    return true;
  }

  public static void fill(boolean[] a, boolean val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(boolean[] a, int fromIndex, int toIndex, boolean val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  public static boolean[] copyOf(boolean[] original, int newLength) {
    boolean[] copy = new boolean[newLength];
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  public static boolean[] copyOfRange(boolean[] original, int from, int to) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    boolean[] copy = new boolean[newLength];
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static int hashCode(boolean[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (boolean element : a) {
      result = 31 * result + (element ? 1231 : 1237);
    }
    return result;
  }

  public static String toString(boolean[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(a[i]);
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static void sort(Object[] a) {
    sort(a, 0, a.length, null);
  }

  public static void sort(Object[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex, null);
  }

  public static <T> void sort(T[] a, Comparator<? super T> c) {
    sort(a, 0, a.length, c);
  }

  /** A stable merge sort; a null comparator means the elements' natural order. */
  @SuppressWarnings({"unchecked", "rawtypes"})
  public static <T> void sort(T[] a, int fromIndex, int toIndex, Comparator<? super T> c) {
    rangeCheck(a.length, fromIndex, toIndex);
    Comparator<Object> cmp = c != null ? (Comparator<Object>) c : NATURAL;
    int n = toIndex - fromIndex;
    if (n < 2) {
      return;
    }
    Object[] tmp = new Object[n];
    for (int i = fromIndex + 1; i < toIndex; i++) {
      // Short runs first: insertion sort over blocks of the threshold's size.
      int blockStart = fromIndex + ((i - fromIndex) / INSERTION_SORT_THRESHOLD)
          * INSERTION_SORT_THRESHOLD;
      Object x = a[i];
      int j = i - 1;
      while (j >= blockStart && cmp.compare(x, a[j]) < 0) {
        a[j + 1] = a[j];
        j--;
      }
      a[j + 1] = (T) x;
    }
    for (int width = INSERTION_SORT_THRESHOLD; width < n; width <<= 1) {
      for (int lo = fromIndex; lo < toIndex - width; lo += width << 1) {
        int mid = lo + width;
        int hi = Math.min(mid + width, toIndex);
        if (cmp.compare(a[mid], a[mid - 1]) >= 0) {
          continue;
        }
        int i = lo;
        int j = mid;
        int k = 0;
        while (i < mid && j < hi) {
          tmp[k++] = cmp.compare(a[j], a[i]) < 0 ? a[j++] : a[i++];
        }
        while (i < mid) {
          tmp[k++] = a[i++];
        }
        while (j < hi) {
          tmp[k++] = a[j++];
        }
        System.arraycopy(tmp, 0, a, lo, k);
      }
    }
  }

  @SuppressWarnings({"unchecked", "rawtypes"})
  private static final Comparator<Object> NATURAL = new Comparator<Object>() {
    @Override
    public int compare(Object a, Object b) {
      return ((Comparable) a).compareTo(b);
    }
  };

  public static int binarySearch(Object[] a, Object key) {
    return binarySearch(a, 0, a.length, key, null);
  }

  public static int binarySearch(Object[] a, int fromIndex, int toIndex, Object key) {
    return binarySearch(a, fromIndex, toIndex, key, null);
  }

  public static <T> int binarySearch(T[] a, T key, Comparator<? super T> c) {
    return binarySearch(a, 0, a.length, key, c);
  }

  @SuppressWarnings("unchecked")
  public static <T> int binarySearch(T[] a, int fromIndex, int toIndex, T key,
      Comparator<? super T> c) {
    rangeCheck(a.length, fromIndex, toIndex);
    Comparator<Object> cmp = c != null ? (Comparator<Object>) c : NATURAL;
    int low = fromIndex;
    int high = toIndex - 1;
    while (low <= high) {
      int mid = (low + high) >>> 1;
      int r = cmp.compare(a[mid], key);
      if (r < 0) {
        low = mid + 1;
      } else if (r > 0) {
        high = mid - 1;
      } else {
        return mid;
      }
    }
    return -(low + 1);
  }

  public static boolean equals(Object[] a, Object[] a2) {
    if (a == a2) {
      return true;
    }
    if (a == null || a2 == null || a2.length != a.length) {
      return false;
    }
    for (int i = 0; i < a.length; i++) {
      if (!Objects.equals(a[i], a2[i])) {
        return false;
      }
    }
    return true;
  }

  public static void fill(Object[] a, Object val) {
    for (int i = 0, len = a.length; i < len; i++) {
      a[i] = val;
    }
  }

  public static void fill(Object[] a, int fromIndex, int toIndex, Object val) {
    rangeCheck(a.length, fromIndex, toIndex);
    for (int i = fromIndex; i < toIndex; i++) {
      a[i] = val;
    }
  }

  @SuppressWarnings("unchecked")
  public static <T> T[] copyOf(T[] original, int newLength) {
    return (T[]) copyOf(original, newLength, original.getClass());
  }

  @SuppressWarnings("unchecked")
  public static <T, U> T[] copyOf(U[] original, int newLength,
      Class<? extends T[]> newType) {
    T[] copy = ((Object) newType == (Object) Object[].class) ? (T[]) new Object[newLength]
        : (T[]) Array.newInstance(newType.getComponentType(), newLength);
    System.arraycopy(original, 0, copy, 0, Math.min(original.length, newLength));
    return copy;
  }

  @SuppressWarnings("unchecked")
  public static <T> T[] copyOfRange(T[] original, int from, int to) {
    return copyOfRange(original, from, to, (Class<? extends T[]>) original.getClass());
  }

  @SuppressWarnings("unchecked")
  public static <T, U> T[] copyOfRange(U[] original, int from, int to,
      Class<? extends T[]> newType) {
    int newLength = to - from;
    if (newLength < 0) {
      throw new IllegalArgumentException(from + " > " + to);
    }
    T[] copy = ((Object) newType == (Object) Object[].class) ? (T[]) new Object[newLength]
        : (T[]) Array.newInstance(newType.getComponentType(), newLength);
    System.arraycopy(original, from, copy, 0, Math.min(original.length - from, newLength));
    return copy;
  }

  public static <T> java.util.stream.Stream<T> stream(T[] array) {
    return stream(array, 0, array.length);
  }

  public static <T> java.util.stream.Stream<T> stream(T[] array, int startInclusive,
      int endExclusive) {
    return java.util.stream.StreamSupport.stream(spliterator(array, startInclusive, endExclusive),
        false);
  }

  public static java.util.stream.IntStream stream(int[] array) {
    return stream(array, 0, array.length);
  }

  public static java.util.stream.IntStream stream(int[] array, int startInclusive,
      int endExclusive) {
    return java.util.stream.StreamSupport.intStream(
        spliterator(array, startInclusive, endExclusive), false);
  }

  public static java.util.stream.LongStream stream(long[] array) {
    return stream(array, 0, array.length);
  }

  public static java.util.stream.LongStream stream(long[] array, int startInclusive,
      int endExclusive) {
    return java.util.stream.StreamSupport.longStream(
        spliterator(array, startInclusive, endExclusive), false);
  }

  public static java.util.stream.DoubleStream stream(double[] array) {
    return stream(array, 0, array.length);
  }

  public static java.util.stream.DoubleStream stream(double[] array, int startInclusive,
      int endExclusive) {
    return java.util.stream.StreamSupport.doubleStream(
        spliterator(array, startInclusive, endExclusive), false);
  }

  public static <T> Spliterator<T> spliterator(T[] array) {
    return Spliterators.spliterator(array, Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  public static <T> Spliterator<T> spliterator(T[] array, int startInclusive, int endExclusive) {
    return Spliterators.spliterator(array, startInclusive, endExclusive,
        Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  public static Spliterator.OfInt spliterator(int[] array) {
    return Spliterators.spliterator(array, Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  public static Spliterator.OfInt spliterator(int[] array, int startInclusive, int endExclusive) {
    return Spliterators.spliterator(array, startInclusive, endExclusive,
        Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  public static Spliterator.OfLong spliterator(long[] array) {
    return Spliterators.spliterator(array, Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  public static Spliterator.OfLong spliterator(long[] array, int startInclusive,
      int endExclusive) {
    return Spliterators.spliterator(array, startInclusive, endExclusive,
        Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  public static Spliterator.OfDouble spliterator(double[] array) {
    return Spliterators.spliterator(array, Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  public static Spliterator.OfDouble spliterator(double[] array, int startInclusive,
      int endExclusive) {
    return Spliterators.spliterator(array, startInclusive, endExclusive,
        Spliterator.ORDERED | Spliterator.IMMUTABLE);
  }

  @SafeVarargs
  @SuppressWarnings("varargs")
  public static <T> List<T> asList(T... a) {
    return new ArrayView<>(a);
  }

  /** The fixed-size list view of an array that asList answers. */
  private static final class ArrayView<E> extends AbstractList<E>
      implements RandomAccess, java.io.Serializable {
    private final E[] a;

    ArrayView(E[] array) {
      a = Objects.requireNonNull(array);
    }

    @Override
    public Spliterator<E> spliterator() {
      return Spliterators.spliterator(a, Spliterator.ORDERED);
    }

    @Override
    public int size() {
      return a.length;
    }

    @Override
    public Object[] toArray() {
      return Arrays.copyOf(a, a.length, Object[].class);
    }

    @Override
    @SuppressWarnings("unchecked")
    public <T> T[] toArray(T[] t) {
      int size = size();
      if (t.length < size) {
        return Arrays.copyOf(this.a, size, (Class<? extends T[]>) t.getClass());
      }
      System.arraycopy(this.a, 0, t, 0, size);
      if (t.length > size) {
        t[size] = null;
      }
      return t;
    }

    @Override
    public E get(int index) {
      return a[index];
    }

    @Override
    public E set(int index, E element) {
      E oldValue = a[index];
      a[index] = element;
      return oldValue;
    }

    @Override
    public int indexOf(Object o) {
      for (int i = 0; i < a.length; i++) {
        if (Objects.equals(o, a[i])) {
          return i;
        }
      }
      return -1;
    }

    @Override
    public boolean contains(Object o) {
      return indexOf(o) >= 0;
    }

    @Override
    public void sort(Comparator<? super E> c) {
      Arrays.sort(a, c);
    }
  }

  public static int hashCode(Object[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (Object element : a) {
      result = 31 * result + (element == null ? 0 : element.hashCode());
    }
    return result;
  }

  public static int deepHashCode(Object[] a) {
    if (a == null) {
      return 0;
    }
    int result = 1;
    for (Object element : a) {
      int elementHash;
      if (element instanceof Object[]) {
        elementHash = deepHashCode((Object[]) element);
      } else if (element != null && element.getClass().isArray()) {
        elementHash = primitiveArrayHash(element);
      } else {
        elementHash = element == null ? 0 : element.hashCode();
      }
      result = 31 * result + elementHash;
    }
    return result;
  }

  private static int primitiveArrayHash(Object e) {
    if (e instanceof byte[]) {
      return hashCode((byte[]) e);
    } else if (e instanceof short[]) {
      return hashCode((short[]) e);
    } else if (e instanceof int[]) {
      return hashCode((int[]) e);
    } else if (e instanceof long[]) {
      return hashCode((long[]) e);
    } else if (e instanceof char[]) {
      return hashCode((char[]) e);
    } else if (e instanceof float[]) {
      return hashCode((float[]) e);
    } else if (e instanceof double[]) {
      return hashCode((double[]) e);
    }
    return hashCode((boolean[]) e);
  }

  public static boolean deepEquals(Object[] a1, Object[] a2) {
    if (a1 == a2) {
      return true;
    }
    if (a1 == null || a2 == null) {
      return false;
    }
    int length = a1.length;
    if (a2.length != length) {
      return false;
    }
    for (int i = 0; i < length; i++) {
      Object e1 = a1[i];
      Object e2 = a2[i];
      if (e1 == e2) {
        continue;
      }
      if (e1 == null || !deepEquals0(e1, e2)) {
        return false;
      }
    }
    return true;
  }

  static boolean deepEquals0(Object e1, Object e2) {
    if (e1 instanceof Object[] && e2 instanceof Object[]) {
      return deepEquals((Object[]) e1, (Object[]) e2);
    } else if (e1 instanceof byte[] && e2 instanceof byte[]) {
      return equals((byte[]) e1, (byte[]) e2);
    } else if (e1 instanceof short[] && e2 instanceof short[]) {
      return equals((short[]) e1, (short[]) e2);
    } else if (e1 instanceof int[] && e2 instanceof int[]) {
      return equals((int[]) e1, (int[]) e2);
    } else if (e1 instanceof long[] && e2 instanceof long[]) {
      return equals((long[]) e1, (long[]) e2);
    } else if (e1 instanceof char[] && e2 instanceof char[]) {
      return equals((char[]) e1, (char[]) e2);
    } else if (e1 instanceof float[] && e2 instanceof float[]) {
      return equals((float[]) e1, (float[]) e2);
    } else if (e1 instanceof double[] && e2 instanceof double[]) {
      return equals((double[]) e1, (double[]) e2);
    } else if (e1 instanceof boolean[] && e2 instanceof boolean[]) {
      return equals((boolean[]) e1, (boolean[]) e2);
    }
    return e1.equals(e2);
  }

  public static String toString(Object[] a) {
    if (a == null) {
      return "null";
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      return "[]";
    }
    StringBuilder b = new StringBuilder();
    b.append('[');
    for (int i = 0;; i++) {
      b.append(String.valueOf(a[i]));
      if (i == iMax) {
        return b.append(']').toString();
      }
      b.append(", ");
    }
  }

  public static String deepToString(Object[] a) {
    if (a == null) {
      return "null";
    }
    StringBuilder buf = new StringBuilder(20 * Math.min(a.length, Integer.MAX_VALUE / 20));
    deepToString(a, buf, new ArrayList<Object[]>());
    return buf.toString();
  }

  private static void deepToString(Object[] a, StringBuilder buf, List<Object[]> seen) {
    if (a == null) {
      buf.append("null");
      return;
    }
    int iMax = a.length - 1;
    if (iMax == -1) {
      buf.append("[]");
      return;
    }
    seen.add(a);
    buf.append('[');
    for (int i = 0;; i++) {
      Object element = a[i];
      if (element == null) {
        buf.append("null");
      } else if (element instanceof Object[]) {
        boolean cycle = false;
        for (Object[] s : seen) {
          if (s == element) {
            cycle = true;
          }
        }
        if (cycle) {
          buf.append("[...]");
        } else {
          deepToString((Object[]) element, buf, seen);
        }
      } else if (element instanceof byte[]) {
        buf.append(toString((byte[]) element));
      } else if (element instanceof short[]) {
        buf.append(toString((short[]) element));
      } else if (element instanceof int[]) {
        buf.append(toString((int[]) element));
      } else if (element instanceof long[]) {
        buf.append(toString((long[]) element));
      } else if (element instanceof char[]) {
        buf.append(toString((char[]) element));
      } else if (element instanceof float[]) {
        buf.append(toString((float[]) element));
      } else if (element instanceof double[]) {
        buf.append(toString((double[]) element));
      } else if (element instanceof boolean[]) {
        buf.append(toString((boolean[]) element));
      } else {
        buf.append(element.toString());
      }
      if (i == iMax) {
        break;
      }
      buf.append(", ");
    }
    buf.append(']');
    seen.remove(seen.size() - 1);
  }

  // ---- parallelSort: sequential here, with the results of sort.

  public static void parallelSort(byte[] a) {
    sort(a);
  }

  public static void parallelSort(byte[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static void parallelSort(char[] a) {
    sort(a);
  }

  public static void parallelSort(char[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static void parallelSort(short[] a) {
    sort(a);
  }

  public static void parallelSort(short[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static void parallelSort(int[] a) {
    sort(a);
  }

  public static void parallelSort(int[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static void parallelSort(long[] a) {
    sort(a);
  }

  public static void parallelSort(long[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static void parallelSort(float[] a) {
    sort(a);
  }

  public static void parallelSort(float[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static void parallelSort(double[] a) {
    sort(a);
  }

  public static void parallelSort(double[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static <T extends Comparable<? super T>> void parallelSort(T[] a) {
    sort(a);
  }

  public static <T extends Comparable<? super T>> void parallelSort(
      T[] a, int fromIndex, int toIndex) {
    sort(a, fromIndex, toIndex);
  }

  public static <T> void parallelSort(T[] a, Comparator<? super T> cmp) {
    sort(a, cmp);
  }

  public static <T> void parallelSort(
      T[] a, int fromIndex, int toIndex, Comparator<? super T> cmp) {
    sort(a, fromIndex, toIndex, cmp);
  }
}
