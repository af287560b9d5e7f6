
  @Override
  public $TStream as$TStream() {
    return new $TPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept($p t) {
            down.accept(($t) t);
          }
        };
      }
    };
  }
