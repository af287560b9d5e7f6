package sun.reflect.annotation;

import java.lang.annotation.AnnotationFormatError;

/**
 * A reader of the annotation bytes the kernel hands the library: the class file's annotation
 * structures, big-endian, with each constant inline (a text as a u2 count of UTF-16 units and
 * the units). Reading past the end raises AnnotationFormatError.
 */
final class AnnotationBytes {
  private final byte[] bytes;
  private int at;

  AnnotationBytes(byte[] bytes) {
    this.bytes = bytes;
  }

  private void need(int n) {
    if (bytes.length - at < n) {
      throw new AnnotationFormatError("Unexpected end of annotations.");
    }
  }

  int peek() {
    need(1);
    return bytes[at] & 0xff;
  }

  int u1() {
    need(1);
    return bytes[at++] & 0xff;
  }

  int u2() {
    need(2);
    int v = ((bytes[at] & 0xff) << 8) | (bytes[at + 1] & 0xff);
    at += 2;
    return v;
  }

  int s4() {
    need(4);
    int v = ((bytes[at] & 0xff) << 24) | ((bytes[at + 1] & 0xff) << 16)
        | ((bytes[at + 2] & 0xff) << 8) | (bytes[at + 3] & 0xff);
    at += 4;
    return v;
  }

  long s8() {
    long high = s4();
    return (high << 32) | (s4() & 0xffffffffL);
  }

  String text() {
    int n = u2();
    need(2 * n);
    char[] chars = new char[n];
    for (int i = 0; i < n; i++) {
      chars[i] = (char) (((bytes[at] & 0xff) << 8) | (bytes[at + 1] & 0xff));
      at += 2;
    }
    return new String(chars);
  }

  /** Passes over one element value. */
  void skipValue() {
    int tag = u1();
    switch (tag) {
      case 'B':
      case 'C':
      case 'I':
      case 'S':
      case 'Z':
      case 'F':
        s4();
        break;
      case 'D':
      case 'J':
        s8();
        break;
      case 's':
      case 'c':
        text();
        break;
      case 'e':
        text();
        text();
        break;
      case '@':
        skipAnnotation();
        break;
      case '[':
        for (int n = u2(); n > 0; n--) {
          skipValue();
        }
        break;
      default:
        throw new AnnotationFormatError("Invalid member-value tag in annotation: " + (char) tag);
    }
  }

  /** Passes over an annotation. */
  void skipAnnotation() {
    text();
    skipPairs();
  }

  /** Passes over an annotation's element-value pairs (after its type). */
  void skipPairs() {
    for (int n = u2(); n > 0; n--) {
      text();
      skipValue();
    }
  }
}
