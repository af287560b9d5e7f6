package java.text;

import java.util.Locale;

/** Finds boundaries in text; this library carries the character (user character) instance. */
public abstract class BreakIterator implements Cloneable {
  public static final int DONE = -1;

  protected BreakIterator() {}

  @Override
  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  public abstract int first();

  public abstract int last();

  public abstract int next(int n);

  public abstract int next();

  public abstract int previous();

  public abstract int following(int offset);

  public int preceding(int offset) {
    int pos = following(offset);
    while (pos >= offset && pos != DONE) {
      pos = previous();
    }
    return pos;
  }

  public boolean isBoundary(int offset) {
    if (offset == 0) {
      return true;
    }
    int boundary = following(offset - 1);
    if (boundary == DONE) {
      throw new IllegalArgumentException();
    }
    return boundary == offset;
  }

  public abstract int current();

  public abstract CharacterIterator getText();

  public void setText(String newText) {
    setText(new StringCharacterIterator(newText));
  }

  public abstract void setText(CharacterIterator newText);

  public static BreakIterator getCharacterInstance() {
    return getCharacterInstance(Locale.getDefault());
  }

  public static BreakIterator getCharacterInstance(Locale locale) {
    if (locale == null) {
      throw new NullPointerException();
    }
    return new CharacterBreakIterator();
  }

  public static synchronized Locale[] getAvailableLocales() {
    return NumberLocales.available();
  }
}
