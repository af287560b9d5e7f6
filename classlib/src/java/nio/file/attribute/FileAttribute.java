package java.nio.file.attribute;

/** An attribute a file is created with: its name (view:attribute) and value. */
public interface FileAttribute<T> {
  String name();

  T value();
}
