package java.lang;

/** The ThreadDeath of the platform's exception hierarchy. */
public class ThreadDeath extends Error {
  public ThreadDeath() {
    super();
  }
}
