package java.lang;

import java.io.Serializable;
import java.io.UnsupportedEncodingException;
import java.util.Comparator;
import java.util.Iterator;

/**
 * An immutable sequence of UTF-16 code units. Like Object, it holds no string literals: the
 * kernel binds it before any literal can be made, so its texts come from Texts. The kernel reads the fields offset, value, count
 * and hash by layout, in this order.
 */
public final class String implements Serializable, Comparable<String>, CharSequence {
  private final int offset;
  private final char[] value;
  private final int count;
  private int hash;

  public static final Comparator<String> CASE_INSENSITIVE_ORDER = new CaseInsensitiveOrder();

  private static final class CaseInsensitiveOrder implements Comparator<String>, Serializable {
    @Override
    public int compare(String a, String b) {
      return a.compareToIgnoreCase(b);
    }
  }

  public String() {
    offset = 0;
    value = new char[0];
    count = 0;
  }

  public String(String original) {
    offset = original.offset;
    value = original.value;
    count = original.count;
    hash = original.hash;
  }

  public String(char[] value) {
    this(value, 0, value.length);
  }

  public String(char[] value, int offset, int count) {
    checkRange(value.length, offset, count);
    char[] copy = new char[count];
    System.arraycopy(value, offset, copy, 0, count);
    this.offset = 0;
    this.value = copy;
    this.count = count;
  }

  public String(int[] codePoints, int offset, int count) {
    checkRange(codePoints.length, offset, count);
    int units = 0;
    for (int i = offset; i < offset + count; i++) {
      int cp = codePoints[i];
      if (!Character.isValidCodePoint(cp)) {
        throw new IllegalArgumentException(Integer.toString(cp));
      }
      units += Character.charCount(cp);
    }
    char[] chars = new char[units];
    int at = 0;
    for (int i = offset; i < offset + count; i++) {
      at += Character.toChars(codePoints[i], chars, at);
    }
    this.offset = 0;
    this.value = chars;
    this.count = units;
  }

  public String(byte[] bytes, int offset, int length, String charsetName)
      throws UnsupportedEncodingException {
    if (charsetName == null) {
      throw new NullPointerException(Texts.CHARSET_NAME);
    }
    checkRange(bytes.length, offset, length);
    char[] chars = StringCoding.decode(StringCoding.lookup(charsetName), bytes, offset, length);
    this.offset = 0;
    this.value = chars;
    this.count = chars.length;
  }

  public String(byte[] bytes, String charsetName) throws UnsupportedEncodingException {
    this(bytes, 0, bytes.length, charsetName);
  }

  public String(byte[] bytes, int offset, int length, java.nio.charset.Charset charset) {
    if (charset == null) {
      throw new NullPointerException();
    }
    checkRange(bytes.length, offset, length);
    char[] chars = StringCoding.decode(charset, bytes, offset, length);
    this.offset = 0;
    this.value = chars;
    this.count = chars.length;
  }

  public String(byte[] bytes, java.nio.charset.Charset charset) {
    this(bytes, 0, bytes.length, charset);
  }

  public String(byte[] bytes, int offset, int length) {
    this(bytes, offset, length, java.nio.charset.Charset.defaultCharset());
  }

  public String(byte[] bytes) {
    this(bytes, 0, bytes.length);
  }

  /** The ISO-8859-1 bytes of ascii with hibyte's low eight bits as each char's high byte. */
  @Deprecated
  public String(byte[] ascii, int hibyte, int offset, int count) {
    checkRange(ascii.length, offset, count);
    char[] chars = new char[count];
    int high = (hibyte & 0xff) << 8;
    for (int i = 0; i < count; i++) {
      chars[i] = (char) (high | (ascii[offset + i] & 0xff));
    }
    this.offset = 0;
    this.value = chars;
    this.count = count;
  }

  @Deprecated
  public String(byte[] ascii, int hibyte) {
    this(ascii, hibyte, 0, ascii.length);
  }

  public String(StringBuffer buffer) {
    synchronized (buffer) {
      char[] chars = new char[buffer.length()];
      buffer.getChars(0, chars.length, chars, 0);
      this.offset = 0;
      this.value = chars;
      this.count = chars.length;
    }
  }

  public String(StringBuilder builder) {
    this(builder.getValue(), 0, builder.length());
  }

  /** Shares the array: the caller hands it over. */
  String(int offset, int count, char[] value) {
    this.offset = offset;
    this.value = value;
    this.count = count;
  }

  private static void checkRange(int length, int offset, int count) {
    if (offset < 0) {
      throw new StringIndexOutOfBoundsException(offset);
    }
    if (count < 0) {
      throw new StringIndexOutOfBoundsException(count);
    }
    if (offset > length - count) {
      throw new StringIndexOutOfBoundsException(offset + count);
    }
  }

  @Override
  public int length() {
    return count;
  }

  public boolean isEmpty() {
    return count == 0;
  }

  @Override
  public char charAt(int index) {
    if (index < 0 || index >= count) {
      throw charIndexError(index);
    }
    return value[offset + index];
  }

  /**
   * java 17's text for an index outside the string: "String index out of range: 3" for text of
   * Latin-1 characters only, "index 3, length 2" for any other (its two internal forms).
   */
  private StringIndexOutOfBoundsException charIndexError(int index) {
    for (int i = 0; i < count; i++) {
      if (value[offset + i] > 0xff) {
        return new StringIndexOutOfBoundsException(
            Texts.INDEX + index + Texts.LENGTH + count);
      }
    }
    return new StringIndexOutOfBoundsException(index);
  }

  public int codePointAt(int index) {
    if (index < 0 || index >= count) {
      throw new StringIndexOutOfBoundsException(index);
    }
    return Character.codePointAt(value, offset + index, offset + count);
  }

  public int codePointBefore(int index) {
    if (index < 1 || index > count) {
      throw new StringIndexOutOfBoundsException(index);
    }
    return Character.codePointBefore(value, offset + index, offset);
  }

  public int codePointCount(int beginIndex, int endIndex) {
    if (beginIndex < 0 || endIndex > count || beginIndex > endIndex) {
      throw new IndexOutOfBoundsException();
    }
    return Character.codePointCount(value, offset + beginIndex, endIndex - beginIndex);
  }

  public int offsetByCodePoints(int index, int codePointOffset) {
    if (index < 0 || index > count) {
      throw new IndexOutOfBoundsException();
    }
    return Character.offsetByCodePoints(this, index, codePointOffset);
  }

  public void getChars(int srcBegin, int srcEnd, char[] dst, int dstBegin) {
    if (srcBegin < 0) {
      throw new StringIndexOutOfBoundsException(srcBegin);
    }
    if (srcEnd > count) {
      throw new StringIndexOutOfBoundsException(srcEnd);
    }
    if (srcBegin > srcEnd) {
      throw new StringIndexOutOfBoundsException(srcEnd - srcBegin);
    }
    System.arraycopy(value, offset + srcBegin, dst, dstBegin, srcEnd - srcBegin);
  }

  public byte[] getBytes(String charsetName) throws UnsupportedEncodingException {
    if (charsetName == null) {
      throw new NullPointerException();
    }
    return StringCoding.encode(StringCoding.lookup(charsetName), value, offset, count);
  }

  public byte[] getBytes(java.nio.charset.Charset charset) {
    if (charset == null) {
      throw new NullPointerException();
    }
    return StringCoding.encode(charset, value, offset, count);
  }

  /** Copies the low eight bits of each char of [srcBegin, srcEnd) into dst from dstBegin. */
  @Deprecated
  public void getBytes(int srcBegin, int srcEnd, byte[] dst, int dstBegin) {
    if (srcBegin < 0 || srcBegin > srcEnd || srcEnd > count) {
      throw new StringIndexOutOfBoundsException(
          Texts.BEGIN + srcBegin + Texts.END + srcEnd + Texts.LENGTH + count);
    }
    int n = srcEnd - srcBegin;
    if (dstBegin < 0 || dstBegin > dst.length - n) {
      throw new StringIndexOutOfBoundsException(
          Texts.OFFSET + dstBegin + Texts.COUNT + n + Texts.LENGTH + dst.length);
    }
    for (int i = 0; i < n; i++) {
      dst[dstBegin + i] = (byte) value[offset + srcBegin + i];
    }
  }

  public byte[] getBytes() {
    return StringCoding.encode(java.nio.charset.Charset.defaultCharset(), value, offset, count);
  }

  @Override
  public boolean equals(Object anObject) {
    if (this == anObject) {
      return true;
    }
    if (!(anObject instanceof String)) {
      return false;
    }
    String other = (String) anObject;
    if (other.count != count) {
      return false;
    }
    for (int i = 0; i < count; i++) {
      if (value[offset + i] != other.value[other.offset + i]) {
        return false;
      }
    }
    return true;
  }

  public boolean contentEquals(StringBuffer sb) {
    synchronized (sb) {
      return contentEquals((CharSequence) sb);
    }
  }

  public boolean contentEquals(CharSequence cs) {
    if (cs.length() != count) {
      return false;
    }
    for (int i = 0; i < count; i++) {
      if (value[offset + i] != cs.charAt(i)) {
        return false;
      }
    }
    return true;
  }

  public boolean equalsIgnoreCase(String anotherString) {
    if (this == anotherString) {
      return true;
    }
    return anotherString != null && anotherString.count == count
        && regionMatches(true, 0, anotherString, 0, count);
  }

  @Override
  public int compareTo(String anotherString) {
    int n = Math.min(count, anotherString.count);
    for (int i = 0; i < n; i++) {
      char a = value[offset + i];
      char b = anotherString.value[anotherString.offset + i];
      if (a != b) {
        return a - b;
      }
    }
    return count - anotherString.count;
  }

  public int compareToIgnoreCase(String str) {
    int n = Math.min(count, str.count);
    for (int i = 0; i < n; i++) {
      char a = value[offset + i];
      char b = str.value[str.offset + i];
      if (a != b) {
        a = Character.toUpperCase(a);
        b = Character.toUpperCase(b);
        if (a != b) {
          a = Character.toLowerCase(a);
          b = Character.toLowerCase(b);
          if (a != b) {
            return a - b;
          }
        }
      }
    }
    return count - str.count;
  }

  public boolean regionMatches(int toffset, String other, int ooffset, int len) {
    return regionMatches(false, toffset, other, ooffset, len);
  }

  public boolean regionMatches(boolean ignoreCase, int toffset, String other, int ooffset,
      int len) {
    if (ooffset < 0 || toffset < 0 || (long) toffset > (long) count - len
        || (long) ooffset > (long) other.count - len) {
      return false;
    }
    for (int i = 0; i < len; i++) {
      char a = value[offset + toffset + i];
      char b = other.value[other.offset + ooffset + i];
      if (a == b) {
        continue;
      }
      if (ignoreCase) {
        char ua = Character.toUpperCase(a);
        char ub = Character.toUpperCase(b);
        if (ua == ub || Character.toLowerCase(ua) == Character.toLowerCase(ub)) {
          continue;
        }
      }
      return false;
    }
    return true;
  }

  public boolean startsWith(String prefix, int toffset) {
    return regionMatches(false, toffset, prefix, 0, prefix.count);
  }

  public boolean startsWith(String prefix) {
    return startsWith(prefix, 0);
  }

  public boolean endsWith(String suffix) {
    return startsWith(suffix, count - suffix.count);
  }

  @Override
  public int hashCode() {
    int h = hash;
    if (h == 0 && count > 0) {
      for (int i = 0; i < count; i++) {
        h = 31 * h + value[offset + i];
      }
      hash = h;
    }
    return h;
  }

  public int indexOf(int ch) {
    return indexOf(ch, 0);
  }

  public int indexOf(int ch, int fromIndex) {
    if (fromIndex < 0) {
      fromIndex = 0;
    }
    if (ch < Character.MIN_SUPPLEMENTARY_CODE_POINT) {
      for (int i = fromIndex; i < count; i++) {
        if (value[offset + i] == ch) {
          return i;
        }
      }
      return -1;
    }
    if (!Character.isValidCodePoint(ch)) {
      return -1;
    }
    char hi = Character.highSurrogate(ch);
    char lo = Character.lowSurrogate(ch);
    for (int i = fromIndex; i < count - 1; i++) {
      if (value[offset + i] == hi && value[offset + i + 1] == lo) {
        return i;
      }
    }
    return -1;
  }

  public int lastIndexOf(int ch) {
    return lastIndexOf(ch, count - 1);
  }

  public int lastIndexOf(int ch, int fromIndex) {
    if (ch < Character.MIN_SUPPLEMENTARY_CODE_POINT) {
      for (int i = Math.min(fromIndex, count - 1); i >= 0; i--) {
        if (value[offset + i] == ch) {
          return i;
        }
      }
      return -1;
    }
    if (!Character.isValidCodePoint(ch)) {
      return -1;
    }
    char hi = Character.highSurrogate(ch);
    char lo = Character.lowSurrogate(ch);
    for (int i = Math.min(fromIndex, count - 2); i >= 0; i--) {
      if (value[offset + i] == hi && value[offset + i + 1] == lo) {
        return i;
      }
    }
    return -1;
  }

  public int indexOf(String str) {
    return indexOf(str, 0);
  }

  public int indexOf(String str, int fromIndex) {
    return indexOf(value, offset, count, str.value, str.offset, str.count, fromIndex);
  }

  /** The first index at or after fromIndex where target occurs in source, or -1. */
  private static int indexOf(char[] source, int sourceOffset, int sourceCount, char[] target,
      int targetOffset, int targetCount, int fromIndex) {
    if (fromIndex >= sourceCount) {
      return targetCount == 0 ? sourceCount : -1;
    }
    if (fromIndex < 0) {
      fromIndex = 0;
    }
    for (int i = fromIndex; i <= sourceCount - targetCount; i++) {
      int j = 0;
      while (j < targetCount && source[sourceOffset + i + j] == target[targetOffset + j]) {
        j++;
      }
      if (j == targetCount) {
        return i;
      }
    }
    return -1;
  }

  public int lastIndexOf(String str) {
    return lastIndexOf(str, count);
  }

  public int lastIndexOf(String str, int fromIndex) {
    return lastIndexOf(value, offset, count, str.value, str.offset, str.count, fromIndex);
  }

  /** The last index at or before fromIndex where target occurs in source, or -1. */
  private static int lastIndexOf(char[] source, int sourceOffset, int sourceCount, char[] target,
      int targetOffset, int targetCount, int fromIndex) {
    int start = Math.min(fromIndex, sourceCount - targetCount);
    for (int i = start; i >= 0; i--) {
      int j = 0;
      while (j < targetCount && source[sourceOffset + i + j] == target[targetOffset + j]) {
        j++;
      }
      if (j == targetCount) {
        return i;
      }
    }
    return -1;
  }

  public String substring(int beginIndex) {
    return substring(beginIndex, count);
  }

  public String substring(int beginIndex, int endIndex) {
    if (beginIndex < 0 || beginIndex > endIndex || endIndex > count) {
      throw new StringIndexOutOfBoundsException(
          Texts.BEGIN + beginIndex + Texts.END + endIndex + Texts.LENGTH + count);
    }
    int length = endIndex - beginIndex;
    return (beginIndex == 0 && endIndex == count) ? this
                                                   : new String(value, offset + beginIndex, length);
  }

  @Override
  public CharSequence subSequence(int beginIndex, int endIndex) {
    return substring(beginIndex, endIndex);
  }

  public String concat(String str) {
    if (str.count == 0) {
      return this;
    }
    char[] chars = new char[count + str.count];
    System.arraycopy(value, offset, chars, 0, count);
    System.arraycopy(str.value, str.offset, chars, count, str.count);
    return new String(0, chars.length, chars);
  }

  public String[] split(String regex, int limit) {
    return StringRegex.split(this, regex, limit);
  }

  public String[] split(String regex) {
    return StringRegex.split(this, regex, 0);
  }

  public boolean matches(String regex) {
    return StringRegex.matches(this, regex);
  }

  public String replaceAll(String regex, String replacement) {
    return StringRegex.replaceAll(this, regex, replacement);
  }

  public String replaceFirst(String regex, String replacement) {
    return StringRegex.replaceFirst(this, regex, replacement);
  }

  public String replace(char oldChar, char newChar) {
    if (oldChar == newChar || indexOf(oldChar) < 0) {
      return this;
    }
    char[] chars = toCharArray();
    for (int i = 0; i < chars.length; i++) {
      if (chars[i] == oldChar) {
        chars[i] = newChar;
      }
    }
    return new String(0, chars.length, chars);
  }

  public String replace(CharSequence target, CharSequence replacement) {
    String what = target.toString();
    String with = replacement.toString();
    int at = indexOf(what);
    if (at < 0) {
      return this;
    }
    StringBuilder sb = new StringBuilder(count + 16);
    int from = 0;
    while (at >= 0) {
      sb.append(this, from, at).append(with);
      from = at + what.count;
      if (what.count == 0) {
        if (at < count) {
          sb.append(value[offset + at]);
        }
        from = at + 1;
        at = from <= count ? at + 1 : -1;
      } else {
        at = indexOf(what, from);
      }
    }
    if (from < count) {
      sb.append(this, from, count);
    }
    return sb.toString();
  }

  /** String declares the two streams itself, as java's String does. */
  @Override
  public java.util.stream.IntStream chars() {
    return CharSequenceStreams.chars(this);
  }

  @Override
  public java.util.stream.IntStream codePoints() {
    return CharSequenceStreams.codePoints(this);
  }

  public boolean contains(CharSequence s) {
    return indexOf(s.toString()) >= 0;
  }

  /** The format string applied to the arguments (the body lives in Formatter). */
  public static String format(String format, Object... args) {
    return new java.util.Formatter().format(format, args).toString();
  }

  public static String join(CharSequence delimiter, CharSequence... elements) {
    if (delimiter == null || elements == null) {
      throw new NullPointerException();
    }
    StringBuilder sb = new StringBuilder();
    for (int i = 0; i < elements.length; i++) {
      if (i > 0) {
        sb.append(delimiter);
      }
      sb.append(elements[i]);
    }
    return sb.toString();
  }

  public static String join(CharSequence delimiter, Iterable<? extends CharSequence> elements) {
    if (delimiter == null || elements == null) {
      throw new NullPointerException();
    }
    StringBuilder sb = new StringBuilder();
    boolean first = true;
    for (Iterator<? extends CharSequence> it = elements.iterator(); it.hasNext();) {
      if (!first) {
        sb.append(delimiter);
      }
      sb.append(it.next());
      first = false;
    }
    return sb.toString();
  }

  /**
   * Every char in lower case, in the root locale: US-ASCII here, anything beyond it through
   * StringCase, which is loaded by the first such string.
   */
  public String toLowerCase() {
    boolean change = false;
    for (int i = 0; i < count; i++) {
      char c = value[offset + i];
      if (c >= 0x80) {
        String lower = StringCase.toLowerCase(value, offset, count);
        return lower == null ? this : lower;
      }
      change |= c >= 'A' && c <= 'Z';
    }
    if (!change) {
      return this;
    }
    char[] chars = new char[count];
    for (int i = 0; i < count; i++) {
      char c = value[offset + i];
      chars[i] = c >= 'A' && c <= 'Z' ? (char) (c + ('a' - 'A')) : c;
    }
    return new String(0, count, chars);
  }

  /**
   * Every char in upper case, in the root locale: US-ASCII here, anything beyond it through
   * StringCase, which is loaded by the first such string.
   */
  public String toUpperCase() {
    boolean change = false;
    for (int i = 0; i < count; i++) {
      char c = value[offset + i];
      if (c >= 0x80) {
        String upper = StringCase.toUpperCase(value, offset, count);
        return upper == null ? this : upper;
      }
      change |= c >= 'a' && c <= 'z';
    }
    if (!change) {
      return this;
    }
    char[] chars = new char[count];
    for (int i = 0; i < count; i++) {
      char c = value[offset + i];
      chars[i] = c >= 'a' && c <= 'z' ? (char) (c - ('a' - 'A')) : c;
    }
    return new String(0, count, chars);
  }

  public String trim() {
    int begin = 0;
    int end = count;
    while (begin < end && value[offset + begin] <= ' ') {
      begin++;
    }
    while (end > begin && value[offset + end - 1] <= ' ') {
      end--;
    }
    return (begin > 0 || end < count) ? substring(begin, end) : this;
  }

  @Override
  public String toString() {
    return this;
  }

  public char[] toCharArray() {
    char[] chars = new char[count];
    System.arraycopy(value, offset, chars, 0, count);
    return chars;
  }

  public static String valueOf(Object obj) {
    return obj == null ? Texts.NULL : obj.toString();
  }

  public static String valueOf(char[] data) {
    return new String(data);
  }

  public static String valueOf(char[] data, int offset, int count) {
    return new String(data, offset, count);
  }

  public static String copyValueOf(char[] data, int offset, int count) {
    return new String(data, offset, count);
  }

  public static String copyValueOf(char[] data) {
    return new String(data);
  }

  public static String valueOf(boolean b) {
    return b ? Texts.TRUE : Texts.FALSE;
  }

  public static String valueOf(char c) {
    return new String(0, 1, new char[] {c});
  }

  public static String valueOf(int i) {
    return Integer.toString(i);
  }

  public static String valueOf(long l) {
    return Long.toString(l);
  }

  public static String valueOf(float f) {
    return Float.toString(f);
  }

  public static String valueOf(double d) {
    return Double.toString(d);
  }

  /** The pooled string equal to this one (supplied by the kernel's string pool). */
  public native String intern();
}
