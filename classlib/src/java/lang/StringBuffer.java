package java.lang;

/** A mutable sequence of characters whose operations are synchronized. */
public final class StringBuffer extends AbstractStringBuilder
    implements java.io.Serializable, CharSequence {

  public StringBuffer() {
    super(16);
  }

  public StringBuffer(int capacity) {
    super(capacity);
  }

  public StringBuffer(String str) {
    super(str.length() + 16);
    append(str);
  }

  public StringBuffer(CharSequence seq) {
    this(seq.length() + 16);
    append(seq);
  }

  @Override
  public synchronized StringBuffer append(Object obj) {
    super.append(obj);
    return this;
  }

  @Override
  public synchronized StringBuffer append(String str) {
    super.append(str);
    return this;
  }

  public synchronized StringBuffer append(StringBuffer sb) {
    super.append((AbstractStringBuilder) sb);
    return this;
  }

  @Override
  public synchronized StringBuffer append(CharSequence s) {
    super.append(s);
    return this;
  }

  @Override
  public synchronized StringBuffer append(CharSequence s, int start, int end) {
    super.append(s, start, end);
    return this;
  }

  @Override
  public synchronized StringBuffer append(char[] str) {
    super.append(str);
    return this;
  }

  @Override
  public synchronized StringBuffer append(char[] str, int offset, int len) {
    super.append(str, offset, len);
    return this;
  }

  @Override
  public synchronized StringBuffer append(boolean b) {
    super.append(b);
    return this;
  }

  @Override
  public synchronized StringBuffer append(char c) {
    super.append(c);
    return this;
  }

  @Override
  public synchronized StringBuffer append(int i) {
    super.append(i);
    return this;
  }

  @Override
  public synchronized StringBuffer append(long lng) {
    super.append(lng);
    return this;
  }

  @Override
  public synchronized StringBuffer append(float f) {
    super.append(f);
    return this;
  }

  @Override
  public synchronized StringBuffer append(double d) {
    super.append(d);
    return this;
  }

  @Override
  public synchronized int offsetByCodePoints(int index, int codePointOffset) {
    return super.offsetByCodePoints(index, codePointOffset);
  }

  @Override
  public synchronized StringBuffer appendCodePoint(int codePoint) {
    super.appendCodePoint(codePoint);
    return this;
  }

  @Override
  public synchronized StringBuffer delete(int start, int end) {
    super.delete(start, end);
    return this;
  }

  @Override
  public synchronized StringBuffer deleteCharAt(int index) {
    super.deleteCharAt(index);
    return this;
  }

  @Override
  public synchronized StringBuffer replace(int start, int end, String str) {
    super.replace(start, end, str);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int index, char[] str, int offset, int len) {
    super.insert(index, str, offset, len);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, Object obj) {
    super.insert(offset, obj);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, String str) {
    super.insert(offset, str);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, char[] str) {
    super.insert(offset, str);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int dstOffset, CharSequence s) {
    super.insert(dstOffset, s);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int dstOffset, CharSequence s, int start, int end) {
    super.insert(dstOffset, s, start, end);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, boolean b) {
    super.insert(offset, b);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, char c) {
    super.insert(offset, c);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, int i) {
    super.insert(offset, i);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, long l) {
    super.insert(offset, l);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, float f) {
    super.insert(offset, f);
    return this;
  }

  @Override
  public synchronized StringBuffer insert(int offset, double d) {
    super.insert(offset, d);
    return this;
  }

  @Override
  public synchronized StringBuffer reverse() {
    super.reverse();
    return this;
  }

  @Override
  public synchronized int length() {
    return super.length();
  }

  @Override
  public synchronized int capacity() {
    return super.capacity();
  }

  @Override
  public synchronized char charAt(int index) {
    return super.charAt(index);
  }

  @Override
  public synchronized void setCharAt(int index, char ch) {
    super.setCharAt(index, ch);
  }

  @Override
  public synchronized void setLength(int newLength) {
    super.setLength(newLength);
  }

  @Override
  public synchronized void ensureCapacity(int minimumCapacity) {
    super.ensureCapacity(minimumCapacity);
  }

  @Override
  public synchronized String substring(int start) {
    return super.substring(start);
  }

  @Override
  public synchronized String substring(int start, int end) {
    return super.substring(start, end);
  }

  @Override
  public synchronized CharSequence subSequence(int start, int end) {
    return super.subSequence(start, end);
  }

  @Override
  public synchronized int indexOf(String str) {
    return super.indexOf(str);
  }

  @Override
  public synchronized int indexOf(String str, int fromIndex) {
    return super.indexOf(str, fromIndex);
  }

  @Override
  public synchronized int lastIndexOf(String str) {
    return super.lastIndexOf(str);
  }

  @Override
  public synchronized int lastIndexOf(String str, int fromIndex) {
    return super.lastIndexOf(str, fromIndex);
  }

  @Override
  public synchronized String toString() {
    return new String(value, 0, count);
  }
}
