package java.lang;

/** A readable sequence of char values. */
public interface CharSequence {
  int length();

  char charAt(int index);

  CharSequence subSequence(int start, int end);

  public String toString();

  /** The char values, as ints; the length is read when the stream starts. */
  default java.util.stream.IntStream chars() {
    return CharSequenceStreams.chars(this);
  }

  /** The code points; an unpaired surrogate stands for itself. */
  default java.util.stream.IntStream codePoints() {
    return CharSequenceStreams.codePoints(this);
  }
}
