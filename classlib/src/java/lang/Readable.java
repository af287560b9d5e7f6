package java.lang;

/** A source of characters; the reading operation comes with java.nio. */
public interface Readable {}
