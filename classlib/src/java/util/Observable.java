package java.util;

/**
 * An object watched by observers: {@code notifyObservers} calls each one's {@code update} when
 * the object has been marked changed, the most recently added observer first.
 */
public class Observable {
  private boolean changed;
  private final Vector<Observer> observers = new Vector<Observer>();

  public Observable() {}

  public synchronized void addObserver(Observer o) {
    if (o == null) {
      throw new NullPointerException();
    }
    if (!observers.contains(o)) {
      observers.addElement(o);
    }
  }

  public synchronized void deleteObserver(Observer o) {
    observers.removeElement(o);
  }

  public void notifyObservers() {
    notifyObservers(null);
  }

  public void notifyObservers(Object arg) {
    Object[] snapshot;
    // Observers are called outside the lock, from a snapshot taken when the change is cleared.
    synchronized (this) {
      if (!changed) {
        return;
      }
      snapshot = observers.toArray();
      clearChanged();
    }
    for (int i = snapshot.length - 1; i >= 0; i--) {
      ((Observer) snapshot[i]).update(this, arg);
    }
  }

  public synchronized void deleteObservers() {
    observers.removeAllElements();
  }

  protected synchronized void setChanged() {
    changed = true;
  }

  protected synchronized void clearChanged() {
    changed = false;
  }

  public synchronized boolean hasChanged() {
    return changed;
  }

  public synchronized int countObservers() {
    return observers.size();
  }
}
