package java.util;

/** A collection without duplicate elements. */
public interface Set<E> extends Collection<E> {}
