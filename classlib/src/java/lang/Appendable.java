package java.lang;

import java.io.IOException;

/** A destination of char values. */
public interface Appendable {
  Appendable append(CharSequence csq) throws IOException;

  Appendable append(CharSequence csq, int start, int end) throws IOException;

  Appendable append(char c) throws IOException;
}
