package java.text;

import com.corvantis.vex.unicode.Normalization;

/** Unicode 6.2 normalization of text to one of its four forms. */
public final class Normalizer {
  private Normalizer() {}

  /** The normalization forms. */
  public enum Form {
    NFD,
    NFC,
    NFKD,
    NFKC
  }

  public static String normalize(CharSequence src, Form form) {
    switch (form) {
      case NFD:
        return Normalization.decompose(src, false);
      case NFKD:
        return Normalization.decompose(src, true);
      case NFC:
        return Normalization.compose(src, false);
      default:
        return Normalization.compose(src, true);
    }
  }

  public static boolean isNormalized(CharSequence src, Form form) {
    return normalize(src, form).contentEquals(src);
  }
}
