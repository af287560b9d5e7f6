package java.util;

/**
 * Runs tasks one after the other on a thread of its own ("Timer-N" unless named), in the order
 * of their next execution times (a binary heap; equal times keep the heap's order). A repeated
 * task at fixed delay is next due a period after its run started, one at fixed rate a period
 * after its previous due time, so late runs catch up. A task that throws ends the thread and
 * cancels the timer. When the Timer is unreachable and has no tasks left, its thread ends.
 */
public class Timer {
  private static int serialNumber;

  private final TaskQueue queue = new TaskQueue();
  private final TimerThread thread = new TimerThread(queue);

  /** Ends the thread once the Timer itself is unreachable and the queue is empty. */
  private final Object threadReaper = new Object() {
    @Override
    protected void finalize() throws Throwable {
      synchronized (queue) {
        queue.newTasksMayBeScheduled = false;
        queue.notify();
      }
    }
  };

  private static synchronized int serialNumber() {
    return serialNumber++;
  }

  public Timer() {
    this("Timer-" + serialNumber());
  }

  public Timer(boolean isDaemon) {
    this("Timer-" + serialNumber(), isDaemon);
  }

  public Timer(String name) {
    thread.setName(name);
    thread.start();
  }

  public Timer(String name, boolean isDaemon) {
    thread.setName(name);
    thread.setDaemon(isDaemon);
    thread.start();
  }

  public void schedule(TimerTask task, long delay) {
    if (delay < 0) {
      throw new IllegalArgumentException("Negative delay.");
    }
    sched(task, System.currentTimeMillis() + delay, 0);
  }

  public void schedule(TimerTask task, Date time) {
    sched(task, time.getTime(), 0);
  }

  public void schedule(TimerTask task, long delay, long period) {
    if (delay < 0) {
      throw new IllegalArgumentException("Negative delay.");
    }
    if (period <= 0) {
      throw new IllegalArgumentException("Non-positive period.");
    }
    sched(task, System.currentTimeMillis() + delay, -period);
  }

  public void schedule(TimerTask task, Date firstTime, long period) {
    if (period <= 0) {
      throw new IllegalArgumentException("Non-positive period.");
    }
    sched(task, firstTime.getTime(), -period);
  }

  public void scheduleAtFixedRate(TimerTask task, long delay, long period) {
    if (delay < 0) {
      throw new IllegalArgumentException("Negative delay.");
    }
    if (period <= 0) {
      throw new IllegalArgumentException("Non-positive period.");
    }
    sched(task, System.currentTimeMillis() + delay, period);
  }

  public void scheduleAtFixedRate(TimerTask task, Date firstTime, long period) {
    if (period <= 0) {
      throw new IllegalArgumentException("Non-positive period.");
    }
    sched(task, firstTime.getTime(), period);
  }

  private void sched(TimerTask task, long time, long period) {
    if (time < 0) {
      throw new IllegalArgumentException("Illegal execution time.");
    }
    // Keeps due-time arithmetic from overflowing.
    if (Math.abs(period) > (Long.MAX_VALUE >> 1)) {
      period >>= 1;
    }
    synchronized (queue) {
      if (!queue.newTasksMayBeScheduled) {
        throw new IllegalStateException("Timer already cancelled.");
      }
      synchronized (task.lock) {
        if (task.state != TimerTask.VIRGIN) {
          throw new IllegalStateException("Task already scheduled or cancelled");
        }
        task.nextExecutionTime = time;
        task.period = period;
        task.state = TimerTask.SCHEDULED;
      }
      queue.add(task);
      if (queue.getMin() == task) {
        queue.notify();
      }
    }
  }

  public void cancel() {
    synchronized (queue) {
      queue.newTasksMayBeScheduled = false;
      queue.clear();
      queue.notify();
    }
  }

  public int purge() {
    int removed = 0;
    synchronized (queue) {
      for (int i = queue.size(); i > 0; i--) {
        if (queue.get(i).state == TimerTask.CANCELLED) {
          queue.quickRemove(i);
          removed++;
        }
      }
      if (removed != 0) {
        queue.heapify();
      }
    }
    return removed;
  }

  /** The timer's thread: takes the task due first, waits for its time, runs it. */
  private static final class TimerThread extends Thread {
    private final TaskQueue queue;

    TimerThread(TaskQueue queue) {
      this.queue = queue;
    }

    @Override
    public void run() {
      try {
        mainLoop();
      } finally {
        synchronized (queue) {
          queue.newTasksMayBeScheduled = false;
          queue.clear();
        }
      }
    }

    private void mainLoop() {
      while (true) {
        try {
          TimerTask task;
          boolean fire;
          synchronized (queue) {
            while (queue.isEmpty() && queue.newTasksMayBeScheduled) {
              queue.wait();
            }
            if (queue.isEmpty()) {
              return;
            }
            task = queue.getMin();
            long now;
            long due;
            synchronized (task.lock) {
              if (task.state == TimerTask.CANCELLED) {
                queue.removeMin();
                continue;
              }
              now = System.currentTimeMillis();
              due = task.nextExecutionTime;
              fire = due <= now;
              if (fire) {
                if (task.period == 0) {
                  queue.removeMin();
                  task.state = TimerTask.EXECUTED;
                } else {
                  queue.rescheduleMin(task.period < 0 ? now - task.period : due + task.period);
                }
              }
            }
            if (!fire) {
              queue.wait(due - now);
            }
          }
          if (fire) {
            task.run();
          }
        } catch (InterruptedException e) {
          // the timer's own thread is interrupted by no one it serves; keep going
        }
      }
    }
  }

  /** A binary min-heap of tasks by next execution time, held from index 1. */
  private static final class TaskQueue {
    boolean newTasksMayBeScheduled = true;
    private TimerTask[] queue = new TimerTask[128];
    private int size;

    int size() {
      return size;
    }

    boolean isEmpty() {
      return size == 0;
    }

    TimerTask get(int i) {
      return queue[i];
    }

    void add(TimerTask task) {
      if (size + 1 == queue.length) {
        queue = Arrays.copyOf(queue, 2 * queue.length);
      }
      queue[++size] = task;
      fixUp(size);
    }

    TimerTask getMin() {
      return queue[1];
    }

    void removeMin() {
      queue[1] = queue[size];
      queue[size--] = null;
      fixDown(1);
    }

    void quickRemove(int i) {
      queue[i] = queue[size];
      queue[size--] = null;
    }

    void rescheduleMin(long newTime) {
      queue[1].nextExecutionTime = newTime;
      fixDown(1);
    }

    void clear() {
      for (int i = 1; i <= size; i++) {
        queue[i] = null;
      }
      size = 0;
    }

    private void fixUp(int k) {
      while (k > 1) {
        int parent = k >> 1;
        if (queue[parent].nextExecutionTime <= queue[k].nextExecutionTime) {
          break;
        }
        swap(parent, k);
        k = parent;
      }
    }

    private void fixDown(int k) {
      int child;
      while ((child = k << 1) <= size && child > 0) {
        if (child < size && queue[child].nextExecutionTime > queue[child + 1].nextExecutionTime) {
          child++;
        }
        if (queue[k].nextExecutionTime <= queue[child].nextExecutionTime) {
          break;
        }
        swap(k, child);
        k = child;
      }
    }

    private void swap(int i, int j) {
      TimerTask t = queue[i];
      queue[i] = queue[j];
      queue[j] = t;
    }

    void heapify() {
      for (int i = size / 2; i >= 1; i--) {
        fixDown(i);
      }
    }
  }
}
