package java.lang;

/** A readable sequence of char values. */
public interface CharSequence {
  int length();

  char charAt(int index);

  CharSequence subSequence(int start, int end);

  public String toString();
}
