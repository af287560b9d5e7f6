package java.net;

import java.io.IOException;

/** Thrown for a URL text that cannot be parsed or names an unknown protocol. */
public class MalformedURLException extends IOException {
  public MalformedURLException() {}

  public MalformedURLException(String msg) {
    super(msg);
  }
}
