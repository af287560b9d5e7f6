package java.lang;

/** The growable character sequence behind StringBuilder and StringBuffer. */
abstract class AbstractStringBuilder implements Appendable, CharSequence {
  char[] value;
  int count;

  AbstractStringBuilder() {}

  AbstractStringBuilder(int capacity) {
    value = new char[capacity];
  }

  private StringIndexOutOfBoundsException indexError(int index) {
    return new StringIndexOutOfBoundsException("index " + index + ", length " + count);
  }

  private static StringIndexOutOfBoundsException rangeError(int start, int end, int length) {
    return new StringIndexOutOfBoundsException(
        "start " + start + ", end " + end + ", length " + length);
  }

  @Override
  public int length() {
    return count;
  }

  public int capacity() {
    return value.length;
  }

  public void ensureCapacity(int minimumCapacity) {
    if (minimumCapacity > value.length) {
      grow(minimumCapacity);
    }
  }

  private void grow(int minimumCapacity) {
    int capacity = value.length * 2 + 2;
    if (capacity - minimumCapacity < 0) {
      capacity = minimumCapacity;
    }
    if (capacity < 0) {
      if (minimumCapacity < 0) {
        throw new OutOfMemoryError();
      }
      capacity = Integer.MAX_VALUE;
    }
    char[] grown = new char[capacity];
    System.arraycopy(value, 0, grown, 0, count);
    value = grown;
  }

  private void reserve(int more) {
    int needed = count + more;
    if (needed < 0) {
      throw new OutOfMemoryError();
    }
    if (needed > value.length) {
      grow(needed);
    }
  }

  public void trimToSize() {
    if (count < value.length) {
      char[] exact = new char[count];
      System.arraycopy(value, 0, exact, 0, count);
      value = exact;
    }
  }

  public void setLength(int newLength) {
    if (newLength < 0) {
      throw new StringIndexOutOfBoundsException(newLength);
    }
    ensureCapacity(newLength);
    for (int i = count; i < newLength; i++) {
      value[i] = '\0';
    }
    count = newLength;
  }

  @Override
  public char charAt(int index) {
    if (index < 0 || index >= count) {
      throw indexError(index);
    }
    return value[index];
  }

  public int codePointAt(int index) {
    if (index < 0 || index >= count) {
      throw indexError(index);
    }
    return Character.codePointAt(value, index, count);
  }

  public int codePointBefore(int index) {
    if (index < 1 || index > count) {
      throw indexError(index);
    }
    return Character.codePointBefore(value, index, 0);
  }

  public int codePointCount(int beginIndex, int endIndex) {
    if (beginIndex < 0 || endIndex > count || beginIndex > endIndex) {
      throw new IndexOutOfBoundsException();
    }
    return Character.codePointCount(value, beginIndex, endIndex - beginIndex);
  }

  public int offsetByCodePoints(int index, int codePointOffset) {
    if (index < 0 || index > count) {
      throw new IndexOutOfBoundsException();
    }
    return Character.offsetByCodePoints(value, 0, count, index, codePointOffset);
  }

  public void getChars(int srcBegin, int srcEnd, char[] dst, int dstBegin) {
    if (srcBegin < 0) {
      throw new StringIndexOutOfBoundsException(srcBegin);
    }
    if (srcEnd < 0 || srcEnd > count) {
      throw new StringIndexOutOfBoundsException(srcEnd);
    }
    if (srcBegin > srcEnd) {
      throw new StringIndexOutOfBoundsException("srcBegin > srcEnd");
    }
    System.arraycopy(value, srcBegin, dst, dstBegin, srcEnd - srcBegin);
  }

  public void setCharAt(int index, char ch) {
    if (index < 0 || index >= count) {
      throw indexError(index);
    }
    value[index] = ch;
  }

  public AbstractStringBuilder append(Object obj) {
    return append(String.valueOf(obj));
  }

  public AbstractStringBuilder append(String str) {
    if (str == null) {
      return appendNull();
    }
    int len = str.length();
    reserve(len);
    str.getChars(0, len, value, count);
    count += len;
    return this;
  }

  AbstractStringBuilder append(AbstractStringBuilder asb) {
    if (asb == null) {
      return appendNull();
    }
    int len = asb.length();
    reserve(len);
    System.arraycopy(asb.value, 0, value, count, len);
    count += len;
    return this;
  }

  @Override
  public AbstractStringBuilder append(CharSequence s) {
    if (s == null) {
      return appendNull();
    }
    if (s instanceof String) {
      return append((String) s);
    }
    if (s instanceof AbstractStringBuilder) {
      return append((AbstractStringBuilder) s);
    }
    return append(s, 0, s.length());
  }

  private AbstractStringBuilder appendNull() {
    reserve(4);
    value[count++] = 'n';
    value[count++] = 'u';
    value[count++] = 'l';
    value[count++] = 'l';
    return this;
  }

  @Override
  public AbstractStringBuilder append(CharSequence s, int start, int end) {
    if (s == null) {
      s = "null";
    }
    if (start < 0 || start > end || end > s.length()) {
      throw new IndexOutOfBoundsException(
          "start " + start + ", end " + end + ", length " + s.length());
    }
    reserve(end - start);
    for (int i = start; i < end; i++) {
      value[count++] = s.charAt(i);
    }
    return this;
  }

  public AbstractStringBuilder append(char[] str) {
    reserve(str.length);
    System.arraycopy(str, 0, value, count, str.length);
    count += str.length;
    return this;
  }

  public AbstractStringBuilder append(char[] str, int offset, int len) {
    if (offset < 0 || len < 0 || offset > str.length - len) {
      throw new IndexOutOfBoundsException("offset " + offset + ", count " + len + ", length "
          + str.length);
    }
    reserve(len);
    System.arraycopy(str, offset, value, count, len);
    count += len;
    return this;
  }

  public AbstractStringBuilder append(boolean b) {
    return append(b ? "true" : "false");
  }

  @Override
  public AbstractStringBuilder append(char c) {
    reserve(1);
    value[count++] = c;
    return this;
  }

  public AbstractStringBuilder append(int i) {
    return append(Integer.toString(i));
  }

  public AbstractStringBuilder append(long l) {
    return append(Long.toString(l));
  }

  public AbstractStringBuilder append(float f) {
    return append(Float.toString(f));
  }

  public AbstractStringBuilder append(double d) {
    return append(Double.toString(d));
  }

  public AbstractStringBuilder appendCodePoint(int codePoint) {
    if (!Character.isValidCodePoint(codePoint)) {
      throw Character.invalidCodePoint(codePoint);
    }
    reserve(2);
    count += Character.toChars(codePoint, value, count);
    return this;
  }

  public AbstractStringBuilder delete(int start, int end) {
    if (end > count) {
      end = count;
    }
    if (start < 0 || start > end) {
      throw rangeError(start, end, count);
    }
    System.arraycopy(value, end, value, start, count - end);
    count -= end - start;
    return this;
  }

  public AbstractStringBuilder deleteCharAt(int index) {
    if (index < 0 || index >= count) {
      throw indexError(index);
    }
    System.arraycopy(value, index + 1, value, index, count - index - 1);
    count--;
    return this;
  }

  public AbstractStringBuilder replace(int start, int end, String str) {
    if (end > count) {
      end = count;
    }
    if (start < 0 || start > end) {
      throw rangeError(start, end, count);
    }
    int len = str.length();
    int newCount = count + len - (end - start);
    ensureCapacity(newCount);
    System.arraycopy(value, end, value, start + len, count - end);
    str.getChars(0, len, value, start);
    count = newCount;
    return this;
  }

  public String substring(int start) {
    return substring(start, count);
  }

  @Override
  public CharSequence subSequence(int start, int end) {
    return substring(start, end);
  }

  public String substring(int start, int end) {
    if (start < 0 || start > end || end > count) {
      throw rangeError(start, end, count);
    }
    return new String(value, start, end - start);
  }

  public AbstractStringBuilder insert(int offset, String str) {
    if (offset < 0 || offset > count) {
      throw new StringIndexOutOfBoundsException("offset " + offset + ", length " + count);
    }
    if (str == null) {
      str = "null";
    }
    int len = str.length();
    reserve(len);
    System.arraycopy(value, offset, value, offset + len, count - offset);
    str.getChars(0, len, value, offset);
    count += len;
    return this;
  }

  public AbstractStringBuilder insert(int index, char[] str, int offset, int len) {
    if (index < 0 || index > count) {
      throw new StringIndexOutOfBoundsException(index);
    }
    if (offset < 0 || len < 0 || offset > str.length - len) {
      throw new StringIndexOutOfBoundsException("offset " + offset + ", len " + len
          + ", str.length " + str.length);
    }
    return insert(index, new String(str, offset, len));
  }

  public AbstractStringBuilder insert(int offset, Object obj) {
    return insert(offset, String.valueOf(obj));
  }

  public AbstractStringBuilder insert(int offset, char[] str) {
    return insert(offset, new String(str));
  }

  public AbstractStringBuilder insert(int dstOffset, CharSequence s) {
    return insert(dstOffset, String.valueOf(s));
  }

  public AbstractStringBuilder insert(int dstOffset, CharSequence s, int start, int end) {
    if (s == null) {
      s = "null";
    }
    if (dstOffset < 0 || dstOffset > count) {
      throw new IndexOutOfBoundsException("dstOffset " + dstOffset);
    }
    if (start < 0 || end < 0 || start > end || end > s.length()) {
      throw new IndexOutOfBoundsException(
          "start " + start + ", end " + end + ", s.length() " + s.length());
    }
    return insert(dstOffset, s.subSequence(start, end).toString());
  }

  public AbstractStringBuilder insert(int offset, boolean b) {
    return insert(offset, String.valueOf(b));
  }

  public AbstractStringBuilder insert(int offset, char c) {
    return insert(offset, String.valueOf(c));
  }

  public AbstractStringBuilder insert(int offset, int i) {
    return insert(offset, String.valueOf(i));
  }

  public AbstractStringBuilder insert(int offset, long l) {
    return insert(offset, String.valueOf(l));
  }

  public AbstractStringBuilder insert(int offset, float f) {
    return insert(offset, String.valueOf(f));
  }

  public AbstractStringBuilder insert(int offset, double d) {
    return insert(offset, String.valueOf(d));
  }

  public int indexOf(String str) {
    return indexOf(str, 0);
  }

  public int indexOf(String str, int fromIndex) {
    int n = str.length();
    if (fromIndex < 0) {
      fromIndex = 0;
    }
    if (fromIndex >= count) {
      return n == 0 ? count : -1;
    }
    for (int i = fromIndex; i <= count - n; i++) {
      if (matchesAt(i, str)) {
        return i;
      }
    }
    return -1;
  }

  private boolean matchesAt(int at, String str) {
    for (int j = 0; j < str.length(); j++) {
      if (value[at + j] != str.charAt(j)) {
        return false;
      }
    }
    return true;
  }

  public int lastIndexOf(String str) {
    return lastIndexOf(str, count);
  }

  public int lastIndexOf(String str, int fromIndex) {
    for (int i = Math.min(fromIndex, count - str.length()); i >= 0; i--) {
      if (matchesAt(i, str)) {
        return i;
      }
    }
    return -1;
  }

  /** Reverses the sequence, keeping each surrogate pair in order. */
  public AbstractStringBuilder reverse() {
    boolean surrogates = false;
    for (int i = 0, j = count - 1; i < j; i++, j--) {
      char a = value[i];
      char b = value[j];
      value[i] = b;
      value[j] = a;
      surrogates |= Character.isSurrogate(a) || Character.isSurrogate(b);
    }
    if (count % 2 == 1 && Character.isSurrogate(value[count / 2])) {
      surrogates = true;
    }
    if (surrogates) {
      for (int i = 0; i < count - 1; i++) {
        char lo = value[i];
        if (Character.isLowSurrogate(lo) && Character.isHighSurrogate(value[i + 1])) {
          value[i] = value[i + 1];
          value[i + 1] = lo;
          i++;
        }
      }
    }
    return this;
  }

  @Override
  public abstract String toString();

  final char[] getValue() {
    return value;
  }
}
