
  public static CharBuffer wrap(CharSequence csq, int start, int end) {
    int n = csq.length();
    if (start < 0 || end > n || start > end) {
      throw new IndexOutOfBoundsException();
    }
    return new StringCharBuffer(csq, -1, start, end, n, 0);
  }

  public static CharBuffer wrap(CharSequence csq) {
    return wrap(csq, 0, csq.length());
  }

  public int read(CharBuffer target) throws IOException {
    int rem = remaining();
    if (rem == 0) {
      return -1;
    }
    int n = Math.min(rem, target.remaining());
    if (n == 0) {
      return 0;
    }
    if (target == this) {
      throw new IllegalArgumentException("The source buffer is this buffer");
    }
    target.ensureWritable();
    int pos = position();
    int tpos = target.position();
    for (int k = 0; k < n; k++) {
      target.putAt(tpos + k, getAt(pos + k));
    }
    target.position(tpos + n);
    position(pos + n);
    return n;
  }

  public CharBuffer put(String src, int start, int end) {
    checkBounds(start, end - start, src.length());
    ensureWritable();
    int pos = position();
    int n = end - start;
    if (n > limit() - pos) {
      throw new BufferOverflowException();
    }
    for (int k = 0; k < n; k++) {
      putAt(pos + k, src.charAt(start + k));
    }
    position(pos + n);
    return this;
  }

  public final CharBuffer put(String src) {
    return put(src, 0, src.length());
  }

  @Override
  public final int length() {
    return remaining();
  }

  @Override
  public final char charAt(int index) {
    if (index < 0 || index >= remaining()) {
      throw new IndexOutOfBoundsException();
    }
    return getAt(position() + index);
  }

  @Override
  public CharBuffer subSequence(int start, int end) {
    int pos = position();
    if (start < 0 || end > limit() - pos || start > end) {
      throw new IndexOutOfBoundsException();
    }
    CharBuffer sub = duplicate();
    sub.discardMark();
    sub.limit(pos + end);
    sub.position(pos + start);
    return sub;
  }

  @Override
  public CharBuffer append(CharSequence csq) {
    return put(csq == null ? "null" : csq.toString());
  }

  @Override
  public CharBuffer append(CharSequence csq, int start, int end) {
    CharSequence cs = csq == null ? "null" : csq;
    return put(cs.subSequence(start, end).toString());
  }

  @Override
  public CharBuffer append(char c) {
    return put(c);
  }
