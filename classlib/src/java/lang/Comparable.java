package java.lang;

/** A type with a natural ordering. */
public interface Comparable<T> {
  public int compareTo(T o);
}
