package java.util;

/**
 * A growable vector of bits in 64-bit words. {@code size()} is the words' length in bits: a set
 * made with an explicit size keeps that length until it must grow; growth takes twice the words
 * or what is needed, whichever is more; a clone of a set whose size was not given trims unused
 * words first. Bits are numbered from the low end of word 0.
 */
public class BitSet implements Cloneable, java.io.Serializable {
  private static final long serialVersionUID = 7997698588986878753L;

  private long[] words;

  // Words up to the highest one that holds a set bit.
  private transient int wordsInUse;

  // True while the words' length is the one the constructor was asked for.
  private transient boolean sizeIsSticky;

  public BitSet() {
    words = new long[1];
  }

  public BitSet(int nbits) {
    if (nbits < 0) {
      throw new NegativeArraySizeException("nbits < 0: " + nbits);
    }
    words = new long[wordIndex(nbits - 1) + 1];
    sizeIsSticky = true;
  }

  private BitSet(long[] words) {
    this.words = words;
    this.wordsInUse = words.length;
  }

  public static BitSet valueOf(long[] longs) {
    int n = longs.length;
    while (n > 0 && longs[n - 1] == 0) {
      n--;
    }
    return new BitSet(Arrays.copyOf(longs, n));
  }

  public static BitSet valueOf(byte[] bytes) {
    int n = bytes.length;
    while (n > 0 && bytes[n - 1] == 0) {
      n--;
    }
    long[] w = new long[(n + 7) / 8];
    for (int i = 0; i < n; i++) {
      w[i >> 3] |= (bytes[i] & 0xFFL) << (8 * (i & 7));
    }
    return new BitSet(w);
  }

  public static BitSet valueOf(java.nio.ByteBuffer bb) {
    java.nio.ByteBuffer b = bb.slice();
    byte[] bytes = new byte[b.remaining()];
    b.get(bytes);
    return valueOf(bytes);
  }

  public byte[] toByteArray() {
    if (wordsInUse == 0) {
      return new byte[0];
    }
    int n = 8 * (wordsInUse - 1);
    for (long x = words[wordsInUse - 1]; x != 0; x >>>= 8) {
      n++;
    }
    byte[] bytes = new byte[n];
    for (int i = 0; i < n; i++) {
      bytes[i] = (byte) (words[i >> 3] >>> (8 * (i & 7)));
    }
    return bytes;
  }

  public long[] toLongArray() {
    return Arrays.copyOf(words, wordsInUse);
  }

  private static int wordIndex(int bitIndex) {
    return bitIndex >> 6;
  }

  private void recalculateWordsInUse() {
    int i = wordsInUse - 1;
    while (i >= 0 && words[i] == 0) {
      i--;
    }
    wordsInUse = i + 1;
  }

  private void ensureCapacity(int wordsRequired) {
    if (words.length < wordsRequired) {
      words = Arrays.copyOf(words, Math.max(2 * words.length, wordsRequired));
      sizeIsSticky = false;
    }
  }

  private void expandTo(int wordIndex) {
    int required = wordIndex + 1;
    if (wordsInUse < required) {
      ensureCapacity(required);
      wordsInUse = required;
    }
  }

  private static void checkIndex(int bitIndex) {
    if (bitIndex < 0) {
      throw new IndexOutOfBoundsException("bitIndex < 0: " + bitIndex);
    }
  }

  private static void checkRange(int fromIndex, int toIndex) {
    if (fromIndex < 0) {
      throw new IndexOutOfBoundsException("fromIndex < 0: " + fromIndex);
    }
    if (toIndex < 0) {
      throw new IndexOutOfBoundsException("toIndex < 0: " + toIndex);
    }
    if (fromIndex > toIndex) {
      throw new IndexOutOfBoundsException(
          "fromIndex: " + fromIndex + " > toIndex: " + toIndex);
    }
  }

  // Masks of the bits from bit (index mod 64) upwards, and below it.
  private static long fromBit(int index) {
    return -1L << index;
  }

  private static long throughBit(int lastIndex) {
    return -1L >>> (63 - (lastIndex & 63));
  }

  public void flip(int bitIndex) {
    checkIndex(bitIndex);
    int w = wordIndex(bitIndex);
    expandTo(w);
    words[w] ^= 1L << bitIndex;
    recalculateWordsInUse();
  }

  public void flip(int fromIndex, int toIndex) {
    checkRange(fromIndex, toIndex);
    if (fromIndex == toIndex) {
      return;
    }
    int first = wordIndex(fromIndex);
    int last = wordIndex(toIndex - 1);
    expandTo(last);
    if (first == last) {
      words[first] ^= fromBit(fromIndex) & throughBit(toIndex - 1);
    } else {
      words[first] ^= fromBit(fromIndex);
      for (int i = first + 1; i < last; i++) {
        words[i] = ~words[i];
      }
      words[last] ^= throughBit(toIndex - 1);
    }
    recalculateWordsInUse();
  }

  public void set(int bitIndex) {
    checkIndex(bitIndex);
    int w = wordIndex(bitIndex);
    expandTo(w);
    words[w] |= 1L << bitIndex;
  }

  public void set(int bitIndex, boolean value) {
    if (value) {
      set(bitIndex);
    } else {
      clear(bitIndex);
    }
  }

  public void set(int fromIndex, int toIndex) {
    checkRange(fromIndex, toIndex);
    if (fromIndex == toIndex) {
      return;
    }
    int first = wordIndex(fromIndex);
    int last = wordIndex(toIndex - 1);
    expandTo(last);
    if (first == last) {
      words[first] |= fromBit(fromIndex) & throughBit(toIndex - 1);
    } else {
      words[first] |= fromBit(fromIndex);
      for (int i = first + 1; i < last; i++) {
        words[i] = -1L;
      }
      words[last] |= throughBit(toIndex - 1);
    }
  }

  public void set(int fromIndex, int toIndex, boolean value) {
    if (value) {
      set(fromIndex, toIndex);
    } else {
      clear(fromIndex, toIndex);
    }
  }

  public void clear(int bitIndex) {
    checkIndex(bitIndex);
    int w = wordIndex(bitIndex);
    if (w >= wordsInUse) {
      return;
    }
    words[w] &= ~(1L << bitIndex);
    recalculateWordsInUse();
  }

  public void clear(int fromIndex, int toIndex) {
    checkRange(fromIndex, toIndex);
    if (fromIndex == toIndex) {
      return;
    }
    int first = wordIndex(fromIndex);
    if (first >= wordsInUse) {
      return;
    }
    int last = wordIndex(toIndex - 1);
    if (last >= wordsInUse) {
      toIndex = length();
      last = wordsInUse - 1;
    }
    if (first == last) {
      words[first] &= ~(fromBit(fromIndex) & throughBit(toIndex - 1));
    } else {
      words[first] &= ~fromBit(fromIndex);
      for (int i = first + 1; i < last; i++) {
        words[i] = 0;
      }
      words[last] &= ~throughBit(toIndex - 1);
    }
    recalculateWordsInUse();
  }

  public void clear() {
    while (wordsInUse > 0) {
      words[--wordsInUse] = 0;
    }
  }

  public boolean get(int bitIndex) {
    checkIndex(bitIndex);
    int w = wordIndex(bitIndex);
    return w < wordsInUse && (words[w] & (1L << bitIndex)) != 0;
  }

  public BitSet get(int fromIndex, int toIndex) {
    checkRange(fromIndex, toIndex);
    int len = length();
    if (len <= fromIndex || fromIndex == toIndex) {
      return new BitSet(0);
    }
    if (toIndex > len) {
      toIndex = len;
    }
    BitSet result = new BitSet(toIndex - fromIndex);
    int n = wordIndex(toIndex - fromIndex - 1) + 1;
    int shift = fromIndex & 63;
    int src = wordIndex(fromIndex);
    for (int i = 0; i < n; i++, src++) {
      long lo = words[src] >>> shift;
      long hi = (shift != 0 && src + 1 < wordsInUse) ? words[src + 1] << (64 - shift) : 0;
      result.words[i] = lo | hi;
    }
    result.words[n - 1] &= throughBit(toIndex - fromIndex - 1);
    result.wordsInUse = n;
    result.recalculateWordsInUse();
    return result;
  }

  public int nextSetBit(int fromIndex) {
    if (fromIndex < 0) {
      throw new IndexOutOfBoundsException("fromIndex < 0: " + fromIndex);
    }
    int w = wordIndex(fromIndex);
    if (w >= wordsInUse) {
      return -1;
    }
    long word = words[w] & fromBit(fromIndex);
    while (true) {
      if (word != 0) {
        return w * 64 + Long.numberOfTrailingZeros(word);
      }
      if (++w == wordsInUse) {
        return -1;
      }
      word = words[w];
    }
  }

  public int nextClearBit(int fromIndex) {
    if (fromIndex < 0) {
      throw new IndexOutOfBoundsException("fromIndex < 0: " + fromIndex);
    }
    int w = wordIndex(fromIndex);
    if (w >= wordsInUse) {
      return fromIndex;
    }
    long word = ~words[w] & fromBit(fromIndex);
    while (true) {
      if (word != 0) {
        return w * 64 + Long.numberOfTrailingZeros(word);
      }
      if (++w == wordsInUse) {
        return wordsInUse * 64;
      }
      word = ~words[w];
    }
  }

  public int previousSetBit(int fromIndex) {
    if (fromIndex < 0) {
      if (fromIndex == -1) {
        return -1;
      }
      throw new IndexOutOfBoundsException("fromIndex < -1: " + fromIndex);
    }
    int w = wordIndex(fromIndex);
    if (w >= wordsInUse) {
      return length() - 1;
    }
    long word = words[w] & throughBit(fromIndex);
    while (true) {
      if (word != 0) {
        return (w + 1) * 64 - 1 - Long.numberOfLeadingZeros(word);
      }
      if (w-- == 0) {
        return -1;
      }
      word = words[w];
    }
  }

  public int previousClearBit(int fromIndex) {
    if (fromIndex < 0) {
      if (fromIndex == -1) {
        return -1;
      }
      throw new IndexOutOfBoundsException("fromIndex < -1: " + fromIndex);
    }
    int w = wordIndex(fromIndex);
    if (w >= wordsInUse) {
      return fromIndex;
    }
    long word = ~words[w] & throughBit(fromIndex);
    while (true) {
      if (word != 0) {
        return (w + 1) * 64 - 1 - Long.numberOfLeadingZeros(word);
      }
      if (w-- == 0) {
        return -1;
      }
      word = ~words[w];
    }
  }

  public int length() {
    if (wordsInUse == 0) {
      return 0;
    }
    return 64 * (wordsInUse - 1) + (64 - Long.numberOfLeadingZeros(words[wordsInUse - 1]));
  }

  public boolean isEmpty() {
    return wordsInUse == 0;
  }

  public boolean intersects(BitSet set) {
    for (int i = Math.min(wordsInUse, set.wordsInUse) - 1; i >= 0; i--) {
      if ((words[i] & set.words[i]) != 0) {
        return true;
      }
    }
    return false;
  }

  public int cardinality() {
    int n = 0;
    for (int i = 0; i < wordsInUse; i++) {
      n += Long.bitCount(words[i]);
    }
    return n;
  }

  public void and(BitSet set) {
    if (this == set) {
      return;
    }
    while (wordsInUse > set.wordsInUse) {
      words[--wordsInUse] = 0;
    }
    for (int i = 0; i < wordsInUse; i++) {
      words[i] &= set.words[i];
    }
    recalculateWordsInUse();
  }

  public void or(BitSet set) {
    if (this == set) {
      return;
    }
    int common = Math.min(wordsInUse, set.wordsInUse);
    if (wordsInUse < set.wordsInUse) {
      ensureCapacity(set.wordsInUse);
      wordsInUse = set.wordsInUse;
    }
    for (int i = 0; i < common; i++) {
      words[i] |= set.words[i];
    }
    if (common < set.wordsInUse) {
      System.arraycopy(set.words, common, words, common, wordsInUse - common);
    }
  }

  public void xor(BitSet set) {
    int common = Math.min(wordsInUse, set.wordsInUse);
    if (wordsInUse < set.wordsInUse) {
      ensureCapacity(set.wordsInUse);
      wordsInUse = set.wordsInUse;
    }
    for (int i = 0; i < common; i++) {
      words[i] ^= set.words[i];
    }
    if (common < set.wordsInUse) {
      System.arraycopy(set.words, common, words, common, set.wordsInUse - common);
    }
    recalculateWordsInUse();
  }

  public void andNot(BitSet set) {
    for (int i = Math.min(wordsInUse, set.wordsInUse) - 1; i >= 0; i--) {
      words[i] &= ~set.words[i];
    }
    recalculateWordsInUse();
  }

  /** The formula of the API: 1234 xor each word times its index plus one, folded to 32 bits. */
  @Override
  public int hashCode() {
    long h = 1234;
    for (int i = wordsInUse; --i >= 0; ) {
      h ^= words[i] * (i + 1);
    }
    return (int) ((h >> 32) ^ h);
  }

  public int size() {
    return words.length * 64;
  }

  @Override
  public boolean equals(Object obj) {
    if (!(obj instanceof BitSet)) {
      return false;
    }
    if (this == obj) {
      return true;
    }
    BitSet set = (BitSet) obj;
    if (wordsInUse != set.wordsInUse) {
      return false;
    }
    for (int i = 0; i < wordsInUse; i++) {
      if (words[i] != set.words[i]) {
        return false;
      }
    }
    return true;
  }

  @Override
  public Object clone() {
    if (!sizeIsSticky && wordsInUse != words.length) {
      words = Arrays.copyOf(words, wordsInUse);
    }
    try {
      BitSet result = (BitSet) super.clone();
      result.words = words.clone();
      return result;
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  @Override
  public String toString() {
    StringBuilder b = new StringBuilder(6 * wordsInUse + 2);
    b.append('{');
    for (int i = nextSetBit(0); i >= 0; i = nextSetBit(i + 1)) {
      if (b.length() > 1) {
        b.append(", ");
      }
      b.append(i);
      if (i == Integer.MAX_VALUE) {
        break;
      }
    }
    return b.append('}').toString();
  }

  /** The indices of the set bits, in ascending order. */
  public java.util.stream.IntStream stream() {
    final BitSet bits = this;
    PrimitiveIterator.OfInt it = new PrimitiveIterator.OfInt() {
      private int next = bits.nextSetBit(0);

      @Override
      public boolean hasNext() {
        return next >= 0;
      }

      @Override
      public int nextInt() {
        if (next < 0) {
          throw new NoSuchElementException();
        }
        int value = next;
        next = value == Integer.MAX_VALUE ? -1 : bits.nextSetBit(value + 1);
        return value;
      }
    };
    return java.util.stream.StreamSupport.intStream(Spliterators.spliterator(it, cardinality(),
        Spliterator.ORDERED | Spliterator.DISTINCT | Spliterator.SORTED), false);
  }
}
