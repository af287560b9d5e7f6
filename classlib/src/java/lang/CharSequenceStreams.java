package java.lang;

/** The streams of CharSequence's chars and codePoints, shared by its defaults and String. */
final class CharSequenceStreams {
  private CharSequenceStreams() {}

  /** The char values, as ints; the length is read when the stream starts. */
  static java.util.stream.IntStream chars(final CharSequence text) {
    return java.util.stream.StreamSupport.intStream(
        new java.util.function.Supplier<java.util.Spliterator.OfInt>() {
          @Override
          public java.util.Spliterator.OfInt get() {
            return java.util.Spliterators.spliterator(new java.util.PrimitiveIterator.OfInt() {
              private int cur;

              @Override
              public boolean hasNext() {
                return cur < text.length();
              }

              @Override
              public int nextInt() {
                if (cur >= text.length()) {
                  throw new java.util.NoSuchElementException();
                }
                return text.charAt(cur++);
              }
            }, text.length(), java.util.Spliterator.ORDERED);
          }
        },
        java.util.Spliterator.SUBSIZED | java.util.Spliterator.SIZED
            | java.util.Spliterator.ORDERED,
        false);
  }

  /** The code points; an unpaired surrogate stands for itself. */
  static java.util.stream.IntStream codePoints(final CharSequence text) {
    return java.util.stream.StreamSupport.intStream(
        new java.util.function.Supplier<java.util.Spliterator.OfInt>() {
          @Override
          public java.util.Spliterator.OfInt get() {
            return java.util.Spliterators.spliteratorUnknownSize(
                new java.util.PrimitiveIterator.OfInt() {
                  private int cur;

                  @Override
                  public boolean hasNext() {
                    return cur < text.length();
                  }

                  @Override
                  public int nextInt() {
                    int length = text.length();
                    if (cur >= length) {
                      throw new java.util.NoSuchElementException();
                    }
                    char high = text.charAt(cur++);
                    if (Character.isHighSurrogate(high) && cur < length) {
                      char low = text.charAt(cur);
                      if (Character.isLowSurrogate(low)) {
                        cur++;
                        return Character.toCodePoint(high, low);
                      }
                    }
                    return high;
                  }
                }, java.util.Spliterator.ORDERED);
          }
        },
        java.util.Spliterator.ORDERED, false);
  }
}
