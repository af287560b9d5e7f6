
  @Override
  public $TStream mapTo$T(final $PTo$TFunction mapper) {
    requireNonNull(mapper);
    return new $TPipeline.Op(this) {
      @Override
      Sink wrap(final Sink down) {
        return new Sink.Chained(down) {
          @Override
          public void accept($p t) {
            down.accept(mapper.applyAs$T(t));
          }
        };
      }
    };
  }
