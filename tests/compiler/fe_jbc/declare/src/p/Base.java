package p;

import java.io.IOException;

abstract class Base {
  protected long created;
  static int instances;

  protected abstract int area() throws IOException;

  static final class Key {
    final String text = "key";
  }

  @Deprecated
  synchronized void touch() {
    instances++;
  }
}
