package java.lang;

// A stand-in the callers are compiled against (it is on no run path),
// redeclaring equals and hashCode of Object.
public interface Comparable<T> {
  int compareTo(T other);

  boolean equals(Object other);

  int hashCode();
}
