package java.nio;

/** The read-only char buffer over a CharSequence (CharBuffer.wrap of a sequence). */
final class StringCharBuffer extends CharBuffer {
  private final CharSequence str;

  StringCharBuffer(CharSequence str, int mark, int pos, int lim, int cap, int off) {
    super(mark, pos, lim, cap, null, off);
    this.str = str;
    this.isReadOnly = true;
  }

  @Override
  public CharBuffer slice() {
    int rem = remaining();
    return new StringCharBuffer(str, -1, 0, rem, rem, offset + position());
  }

  @Override
  public CharBuffer duplicate() {
    return new StringCharBuffer(str, markValue(), position(), limit(), capacity(), offset);
  }

  @Override
  public CharBuffer asReadOnlyBuffer() {
    return duplicate();
  }

  @Override
  char getAt(int i) {
    return str.charAt(offset + i);
  }

  @Override
  void putAt(int i, char x) {
    throw new ReadOnlyBufferException();
  }

  @Override
  public boolean isDirect() {
    return false;
  }

  @Override
  public ByteOrder order() {
    return ByteOrder.nativeOrder();
  }
}
