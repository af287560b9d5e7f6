package lib;

public class InitError extends Error {
  public InitError(String message) {
    super(message);
  }
}
