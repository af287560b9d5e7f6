package java.util;

/** Told of every change of an Observable it watches. */
public interface Observer {
  void update(Observable o, Object arg);
}
