package java.io;

/** Marks classes whose instances may be serialised. */
public interface Serializable {}
