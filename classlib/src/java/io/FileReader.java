package java.io;

/** Reads the characters of a file in the default encoding. */
public class FileReader extends InputStreamReader {
  public FileReader(String fileName) throws FileNotFoundException {
    super(new FileInputStream(fileName));
  }

  public FileReader(File file) throws FileNotFoundException {
    super(new FileInputStream(file));
  }

  public FileReader(FileDescriptor fd) {
    super(new FileInputStream(fd));
  }
}
