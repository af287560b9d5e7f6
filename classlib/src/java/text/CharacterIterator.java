package java.text;

/** Iteration over a run of text forwards and backwards, by index. */
public interface CharacterIterator extends Cloneable {
  /** The character answered past either end: U+FFFF. */
  char DONE = '\uFFFF';

  char first();

  char last();

  char current();

  char next();

  char previous();

  char setIndex(int position);

  int getBeginIndex();

  int getEndIndex();

  int getIndex();

  Object clone();
}
