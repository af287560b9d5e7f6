package java.lang.reflect;

/** The common interface of every type of the language. */
public interface Type {
  default String getTypeName() {
    return toString();
  }
}
