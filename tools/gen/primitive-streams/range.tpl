
  static $PStream range($p startInclusive, $p endExclusive) {
    if (startInclusive >= endExclusive) {
      return empty();
    }
    return rangeClosed(startInclusive, endExclusive - 1);
  }

  static $PStream rangeClosed(final $p startInclusive, final $p endInclusive) {
    if (startInclusive > endInclusive) {
      return empty();
    }
    long span = (long) endInclusive - (long) startInclusive + 1;
    Spliterator.Of$P s = new Spliterators.Abstract$PSpliterator(span > 0 ? span : Long.MAX_VALUE,
        Spliterator.ORDERED | Spliterator.SIZED | Spliterator.IMMUTABLE | Spliterator.NONNULL
            | Spliterator.DISTINCT | Spliterator.SORTED) {
      private $p next = startInclusive;
      private boolean done;

      @Override
      public boolean tryAdvance($PConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (done) {
          return false;
        }
        $p value = next;
        if (value == endInclusive) {
          done = true;
        } else {
          next = value + 1;
        }
        action.accept(value);
        return true;
      }

      @Override
      public void forEachRemaining($PConsumer action) {
        if (action == null) {
          throw new NullPointerException();
        }
        if (done) {
          return;
        }
        done = true;
        $p last = endInclusive;
        $p value = next;
        for (; value < last; value++) {
          action.accept(value);
        }
        action.accept(last);
      }

      @Override
      public java.util.Comparator<? super $B> getComparator() {
        return null;
      }
    };
    return StreamSupport.$sStream(s, false);
  }
